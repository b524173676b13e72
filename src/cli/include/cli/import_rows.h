#pragma once

#include <span>
#include <string>

#include "secret/secret_memory.h"
#include "store/entry_batch.h"

namespace merkbox::cli {

// A row of an import as Merkbox keeps it: name, account and PIN, and whether the row held more
// (an address, notes, other fields) that Merkbox cannot keep.
struct ImportedRow {
    store::PlainEntry entry;
    bool lossy = false;
};

// Overwrites the entry's texts, short ones inside the strings included.
void wipeEntry(store::PlainEntry& entry);

// Rows in plain text, wiped when the table goes; a row whose entry was moved out keeps nothing
// of it either.
struct ImportTable {
    ImportTable() = default;
    ImportTable(ImportTable&&) noexcept = default;
    ImportTable& operator=(ImportTable&&) noexcept = default;
    ImportTable(const ImportTable&) = delete;
    ImportTable& operator=(const ImportTable&) = delete;
    ~ImportTable();

    std::string layout;
    secret::WipedVector<ImportedRow> rows;
};

// Entries in plain text on their way into the store, wiped when they go.
class PlainEntries {
  public:
    PlainEntries() = default;
    PlainEntries(const PlainEntries&) = delete;
    PlainEntries& operator=(const PlainEntries&) = delete;
    ~PlainEntries();

    void push_back(store::PlainEntry&& entry) { entries_.push_back(std::move(entry)); }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    std::span<const store::PlainEntry> entries() const { return entries_; }

  private:
    secret::WipedVector<store::PlainEntry> entries_;
};

// Reads a CSV file of KeePassXC, Bitwarden, Chrome or Firefox, or Merkbox's own export, as
// readCsv does, and recognises its layout by the header (case and order of the columns free).
// The name is the title or name column; where a layout has none, or it is empty, the host of the
// address, and else "Zeile N". A header of no layout is a CsvError on line 1 that lists them.
ImportTable readImport(const secret::SecretString& text);

}  // namespace merkbox::cli
