#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "exchange/plain_entry.h"
#include "secret/secret_memory.h"

namespace merkbox::exchange {

// What a row may hold beyond name, account and PIN, which Merkbox cannot keep.
enum class LeftBehind : unsigned {
    Address = 1U << 0U,
    Notes = 1U << 1U,
    Group = 1U << 2U,
    Totp = 1U << 3U,
    OtherField = 1U << 4U,
};
inline constexpr std::size_t kLeftBehindKinds = 5;

// Rows that hold no login and are left out.
enum class SkippedKind : std::size_t {
    Note,
    Card,
    Identity,
    Alias,
    RecycleBin,
    OtherKind,
    Empty,
};
inline constexpr std::size_t kSkippedKinds = 7;

// A login of the file as Merkbox keeps it. Where the file gives the entry no name, it is named
// after the host of its address or its user name ("Ohne Namen" without either), and `named`
// is false.
struct ImportedRow {
    int line = 0;
    PlainEntry entry;
    bool named = true;
    unsigned leftBehind = 0;  // LeftBehind bits

    bool left(LeftBehind kind) const { return (leftBehind & static_cast<unsigned>(kind)) != 0; }
};

// A file's logins in plain text, wiped when the table goes, and what was left out.
struct ImportTable {
    std::string layout;
    secret::WipedVector<ImportedRow> rows;
    std::array<std::size_t, kSkippedKinds> skipped{};

    std::size_t skippedOf(SkippedKind kind) const {
        return skipped[static_cast<std::size_t>(kind)];
    }
};

// The name given to an entry whose row has neither name, address nor user name.
inline constexpr std::string_view kNoName = "Ohne Namen";

// Reads a CSV file of another keeper (KeePassXC, Bitwarden, Chrome and Edge, Firefox,
// 1Password, LastPass, Proton Pass) or Merkbox's own export, as readCsv does, and recognises its
// layout by the header. Rows that are not logins (notes, cards, identities, aliases, entries in
// KeePassXC's Recycle Bin) and rows without any value are left out and counted. A header of no
// layout is a CsvError on line 1 that lists them.
ImportTable readImport(const secret::SecretString& text);

// The host of a web address ("https://anna@mail.example.org:8443/x" gives "mail.example.org"),
// or the text itself where it names no more than a host.
std::string hostOf(std::string_view address);

}  // namespace merkbox::exchange
