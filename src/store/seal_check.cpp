#include "store/seal_check.h"

#include <sodium.h>

#include <string>

#include "secret/secret_memory.h"
#include "secret_values.h"
#include "store/store_error.h"
#include "store/verifier.h"

namespace merkbox::store {

namespace {

bool opens(const DataKey& key, const StoredSecret& secret) {
    // A blob is no text at all: the record sets fail on it as on a broken seal.
    if (!secret.isText) {
        return false;
    }
    try {
        std::string text = key.unseal(secret.value, secret.entry, secret.field);
        // Only whether it opens matters; the secret itself is not kept.
        secret::wipe(text);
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
    const ReadTogether together(connection);
    forEachSecret(connection, [&](const StoredSecret& secret) {
        ++check.sealed;
        if (!opens(vault.key(), secret)) {
            ++check.broken;
        }
    });
    // The first format left fields without a value as they were; its upgrade seals them.
    if (!isFirstFormatVerifier(vault.verifier())) {
        check.missing = static_cast<int>(connection.queryInt64(
            "SELECT coalesce(sum((account IS NULL) + (pin IS NULL)), 0) FROM Haupt"));
    }
    return check;
}

}  // namespace merkbox::store
