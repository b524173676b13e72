#include "store/schema.h"

#include <string>
#include <vector>

#include "store/connection.h"
#include "store/store_error.h"
#include "store/vault.h"

namespace merkbox::store {

namespace {

// The integer key gives the table its order and the record sets their bookmarks; AUTOINCREMENT
// keeps a deleted record's key from ever naming a later one.
constexpr std::string_view kCreateEntries =
    "CREATE TABLE Haupt (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT, account TEXT, pin TEXT)";
// A key of its own keeps the password record's identity through compaction.
constexpr std::string_view kCreatePassword =
    "CREATE TABLE kennwort (id INTEGER PRIMARY KEY, passwort TEXT)";
constexpr std::string_view kInsertSentinel = "INSERT INTO kennwort (passwort) VALUES (?1)";

}  // namespace

bool initialiseFreshStore(const Connection& connection) {
    connection.execute("BEGIN IMMEDIATE");
    try {
        if (connection.queryInt64("SELECT count(*) FROM sqlite_master") != 0) {
            connection.execute("ROLLBACK");
            return false;
        }
        connection.execute(kCreateEntries);
        connection.execute(kCreatePassword);
        Statement insert = connection.prepare(kInsertSentinel);
        insert.bind(1, kNoPasswordSentinel);
        insert.step();
        connection.execute("COMMIT");
        return true;
    } catch (...) {
        try {
            connection.execute("ROLLBACK");
        } catch (const StoreError&) {
            // The failed statement may already have ended the transaction.
        }
        throw;
    }
}

void checkIntegrity(const Connection& connection, bool full) {
    Statement check = connection.prepare(full ? "PRAGMA integrity_check" : "PRAGMA quick_check");
    std::string verdict;
    while (check.step()) {
        std::string line = check.columnText(0);
        if (line != "ok") {
            verdict += verdict.empty() ? line : "; " + line;
        }
    }
    if (!verdict.empty()) {
        throw StoreError(StoreErrorCause::Damaged, connection.file(), verdict);
    }
}

std::vector<SchemaRow> readSchema(const Connection& connection) {
    Statement select = connection.prepare(
        "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name, tbl_name, sql");
    std::vector<SchemaRow> rows;
    while (select.step()) {
        rows.push_back(SchemaRow{select.columnText(0), select.columnText(1), select.columnText(2),
                                 select.columnText(3)});
    }
    return rows;
}

// A store holds exactly the tables this program makes, defined as it defines them. Anything else
// is refused before use: a crafted schema can steer SQLite into paths this program never meets,
// some of which crash Debian's SQLCipher.
void requireOwnSchema(const Connection& connection) {
    const std::vector<SchemaRow> before = {
        {"table", "Haupt", "Haupt", std::string(kCreateEntries)},
        {"table", "kennwort", "kennwort", std::string(kCreatePassword)},
        {"table", "sqlite_sequence", "sqlite_sequence", "CREATE TABLE sqlite_sequence(name,seq)"},
    };
    const std::vector<SchemaRow> withOrigins = {
        {"table", "Haupt", "Haupt", std::string(kCreateEntries)},
        {"table", "deleted_entry", "deleted_entry", std::string(kCreateDeletions)},
        {"table", "entry_origin", "entry_origin", std::string(kCreateOrigins)},
        {"table", "history_key", "history_key", std::string(kCreateHistoryKey)},
        {"table", "kennwort", "kennwort", std::string(kCreatePassword)},
        {"table", "sqlite_sequence", "sqlite_sequence", "CREATE TABLE sqlite_sequence(name,seq)"},
    };
    const std::vector<SchemaRow> schema = readSchema(connection);
    if (schema != before && schema != withOrigins) {
        throw StoreError(StoreErrorCause::NotAMerkboxStore, connection.file(),
                         "the tables are not those of a Merkbox store");
    }
}

void checkStore(const Connection& connection, IntegrityCheck integrity) {
    requireOwnSchema(connection);
    if (integrity == IntegrityCheck::Quick) {
        checkIntegrity(connection, false);
    }
    Statement password = connection.prepare("SELECT passwort FROM kennwort ORDER BY rowid LIMIT 1");
    if (!password.step()) {
        throw StoreError(StoreErrorCause::NoPasswordRecord, connection.file(), "");
    }
    if (password.columnIsNull(0)) {
        throw StoreError(StoreErrorCause::PasswordNull, connection.file(), "");
    }
    const std::string stored = password.columnText(0);
    if (stored != kNoPasswordSentinel && !Vault::isVerifier(stored)) {
        throw StoreError(StoreErrorCause::Damaged, connection.file(), "password verifier damaged");
    }
    // A first password would make a new data key, under which these values never open again.
    if (stored == kNoPasswordSentinel &&
        connection.queryInt64("SELECT EXISTS (SELECT 1 FROM Haupt WHERE account IS NOT NULL OR "
                              "pin IS NOT NULL)") != 0) {
        throw StoreError(StoreErrorCause::SecretsWithoutPassword, connection.file(), "");
    }
}

}  // namespace merkbox::store
