#include "store/seal_check.h"

#include <sodium.h>
#include <sqlite3.h>

#include <string>

#include "store/store_error.h"

namespace merkbox::store {

namespace {

// The secret fields of Haupt by the position the record sets give them, which is what their
// seals are bound to; the start-up has proved that the table is defined exactly so.
struct SecretColumn {
    int column;  // in the select below
    int field;
};
constexpr SecretColumn kSecretColumns[] = {{0, 1}, {1, 2}};
constexpr std::string_view kSelectSecrets = "SELECT account, pin FROM Haupt ORDER BY rowid";

bool opens(const Vault& vault, const Statement& select, const SecretColumn& secret) {
    // A blob is no text at all: the record sets fail on it as on a broken seal.
    if (select.columnType(secret.column) == SQLITE_BLOB) {
        return false;
    }
    try {
        std::string text = vault.unseal(select.columnText(secret.column), secret.field);
        // Only whether it opens matters; the secret itself is not kept.
        sodium_memzero(text.data(), text.size());
        return true;
    } catch (const StoreError& error) {
        if (error.cause() != StoreErrorCause::SealBroken) {
            throw;
        }
        return false;
    }
}

}  // namespace

SealCheck checkSeals(const Connection& connection, const Vault& vault) {
    if (!vault.unlocked()) {
        throw StoreError(StoreErrorCause::VaultLocked, connection.file(), "seal check");
    }
    SealCheck check;
    check.file = connection.file();
    Statement select = connection.prepare(kSelectSecrets);
    while (select.step()) {
        for (const SecretColumn& secret : kSecretColumns) {
            if (select.columnIsNull(secret.column)) {
                continue;
            }
            ++check.sealed;
            if (!opens(vault, select, secret)) {
                ++check.broken;
            }
        }
    }
    return check;
}

}  // namespace merkbox::store
