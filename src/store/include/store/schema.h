#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace merkbox::store {

class Connection;

inline constexpr std::string_view kStoreFileName = "Merkbox.mdb";
inline constexpr std::string_view kCopyFileName = "XMerkbox.mdb";

inline constexpr std::string_view kEntriesTable = "Haupt";
inline constexpr std::string_view kPasswordTable = "kennwort";
inline constexpr std::string_view kPasswordField = "passwort";

// Whether a field of a table holds a secret, stored sealed: account number and PIN of an entry.
inline bool isSealedField(std::string_view table, std::size_t position) {
    return table == kEntriesTable && (position == 1 || position == 2);
}

// The tables of the entries' identities (see entry_origin.h): made all three at once, never
// some of them. Each has an integer key, so that no index of SQLite's own joins the schema.
inline constexpr std::string_view kCreateOrigins =
    "CREATE TABLE entry_origin (entry INTEGER PRIMARY KEY, identity TEXT NOT NULL, ancestry TEXT "
    "NOT NULL)";
inline constexpr std::string_view kCreateDeletions =
    "CREATE TABLE deleted_entry (id INTEGER PRIMARY KEY, identity TEXT NOT NULL, ancestry TEXT NOT "
    "NULL)";
inline constexpr std::string_view kCreateHistoryKey =
    "CREATE TABLE history_key (id INTEGER PRIMARY KEY, sealed TEXT NOT NULL)";

// The stored password of a store in which no master password has been set yet.
inline constexpr std::string_view kNoPasswordSentinel = "#";

// Gives a store file without any table the tables of a fresh store: no entry, and "#" as the
// password. Runs in one transaction, so an interrupted creation leaves an empty file again.
// Returns false when the file already held tables.
bool initialiseFreshStore(const Connection& connection);

// One row of the database's schema table.
struct SchemaRow {
    std::string type;
    std::string name;
    std::string table;
    std::string sql;
    bool operator==(const SchemaRow&) const = default;
};

// Every row of the schema, not only those filed as tables, in a fixed order: SQLite builds a
// table from a row's SQL whatever its type says, so a row filed under another type is a table
// all the same.
std::vector<SchemaRow> readSchema(const Connection& connection);

enum class IntegrityCheck { Skip, Quick };

// Proves that an open store is one of this program: both tables with their fields (and the
// identities' three, or none of them), and a
// password record holding "#" or a verifier within the cost ceiling; beside "#", no entry may
// hold a secret value. Throws StoreError with the cause otherwise.
void checkStore(const Connection& connection, IntegrityCheck integrity);

// Runs SQLite's integrity check (quick or full) and throws Damaged unless it reports "ok".
void checkIntegrity(const Connection& connection, bool full);

}  // namespace merkbox::store
