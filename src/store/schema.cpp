#include "store/schema.h"

#include <string>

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

void requireQuery(const Connection& connection, std::string_view sql) {
    try {
        Statement statement = connection.prepare(sql);
    } catch (const StoreError& error) {
        if (error.cause() == StoreErrorCause::Database) {
            throw StoreError(StoreErrorCause::NotAMerkboxStore, connection.file(), error.detail());
        }
        throw;
    }
}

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

void checkStore(const Connection& connection, IntegrityCheck integrity) {
    requireQuery(connection, "SELECT id, name, account, pin FROM Haupt LIMIT 0");
    requireQuery(connection, "SELECT passwort FROM kennwort LIMIT 0");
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
}

}  // namespace merkbox::store
