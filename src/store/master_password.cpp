#include "store/master_password.h"

#include <sodium.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "password_record.h"
#include "secret/secret_memory.h"
#include "secret_values.h"
#include "store/entry_origin.h"
#include "store/list_mac.h"
#include "store/schema.h"
#include "write_transaction.h"

namespace merkbox::store {

namespace {

// Seals anew, under `to` and bound to its entry, every secret value that `from` opens (with
// `firstFormatOnly`, only those of the first format); a value that does not open stays as it is.
// Returns how many were sealed anew.
std::size_t resealSecrets(const Connection& connection, const DataKey& from, const DataKey& to,
                          bool firstFormatOnly) {
    struct Resealed {
        std::int64_t entry;
        int field;
        std::string value;
    };
    std::vector<Resealed> resealed;
    // Read to the end before anything is written, so the walk never meets its own writes.
    forEachSecret(connection, [&](const StoredSecret& secret) {
        if (!secret.isText || (firstFormatOnly && !isFirstFormatSeal(secret.value))) {
            return;
        }
        try {
            // Wiped also when sealing it anew fails.
            const secret::WipedText text(from.unseal(secret.value, secret.entry, secret.field));
            resealed.push_back(Resealed{secret.entry, secret.field,
                                        to.seal(text.str(), secret.entry, secret.field)});
        } catch (const StoreError& error) {
            if (error.cause() != StoreErrorCause::SealBroken) {
                throw;
            }
        }
    });
    SecretWriter writer(connection);
    for (const Resealed& value : resealed) {
        writer.replace(value.entry, value.field, value.value);
    }
    return resealed.size();
}

// Gives every secret field without a value an empty value, sealed: from the master password on,
// a field without one can only have been emptied outside the program, and the unlock reports
// it. Returns how many were sealed.
std::size_t sealMissingSecrets(const Connection& connection, const DataKey& key) {
    std::vector<std::pair<std::int64_t, int>> missing;
    Statement select = connection.prepare("SELECT rowid, account IS NULL, pin IS NULL FROM Haupt");
    while (select.step()) {
        for (int field : {1, 2}) {
            if (select.columnInt64(field) != 0) {
                missing.emplace_back(select.columnInt64(0), field);
            }
        }
    }
    SecretWriter writer(connection);
    for (const auto& [entry, field] : missing) {
        writer.replace(entry, field, key.seal("", entry, field));
    }
    return missing.size();
}

// The vault's cost, unless the verifier already asks for more of either.
KdfCost upgradedCost(const KdfCost& stored, const KdfCost& wanted) {
    return KdfCost{std::max(stored.passes, wanted.passes),
                   std::max(stored.memoryBytes, wanted.memoryBytes)};
}

bool upgradeNeeded(const Connection& connection, const Vault& vault) {
    const ReadTogether together(connection);
    const PasswordRecord record = parsePasswordRecord(readPasswordRecord(connection).text);
    const KdfCost stored = costOf(vault.verifier());
    return !record.listMac || upgradedCost(stored, vault.cost()) != stored ||
           isFirstFormatVerifier(vault.verifier()) || holdsFirstFormatSeals(connection);
}

}  // namespace

void saveFirstPassword(const Connection& connection, Vault& vault, std::string_view password) {
    DataKey key = DataKey::random();
    // The key derivation takes its time before the store is locked.
    std::string verifier = wrapDataKey(key, password, vault.cost());
    WriteTransaction transaction(connection);
    const StoredPasswordRecord record = readPasswordRecord(connection);
    if (record.text != kNoPasswordSentinel) {
        throw StoreError(StoreErrorCause::PasswordSetElsewhere, connection.file(), "");
    }
    sealMissingSecrets(connection, key);
    giveIdentities(connection, key);
    replacePasswordRecord(connection, record,
                          passwordRecordText(verifier, listMacOf(connection, key)));
    transaction.commit();
    vault.adopt(std::move(key), std::move(verifier));
}

void changePassword(const Connection& connection, Vault& vault, std::string_view password) {
    const DataKey& current = vault.key();
    DataKey key = DataKey::random();
    std::string verifier = wrapDataKey(key, password, vault.cost());
    WriteTransaction transaction(connection);
    const StoredPasswordRecord record = readPasswordRecord(connection);
    requireVaultsVerifier(connection, vault, record);
    resealSecrets(connection, current, key, false);
    resealHistoryKey(connection, current, key);
    replacePasswordRecord(connection, record,
                          passwordRecordText(verifier, listMacOf(connection, key)));
    transaction.commit();
    vault.adopt(std::move(key), std::move(verifier));
}

namespace {

// Entries without identity get theirs, where the stored list MAC vouches for the list as it is:
// a MAC written over a list that failed its check would vouch for what nobody has checked.
void giveIdentitiesWhereMissing(const Connection& connection, const Vault& vault) {
    if (originsComplete(connection)) {
        return;
    }
    WriteTransaction transaction(connection);
    const StoredPasswordRecord record = readPasswordRecord(connection);
    requireVaultsVerifier(connection, vault, record);
    const std::optional<std::string> mac = parsePasswordRecord(record.text).listMac;
    const std::string now = listMacOf(connection, vault.key());
    if (!mac || mac->size() != now.size() ||
        sodium_memcmp(mac->data(), now.data(), now.size()) != 0) {
        return;
    }
    giveIdentities(connection, vault.key());
    replacePasswordRecord(connection, record,
                          passwordRecordText(vault.verifier(), listMacOf(connection, vault.key())));
    transaction.commit();
}

void upgradeSeals(const Connection& connection, Vault& vault, std::string_view password) {
    if (!upgradeNeeded(connection, vault)) {
        return;
    }
    // A store of the first format gets a new data key: under the old one, a seal bound to its
    // field only, taken from a copy made before the upgrade, would still open in any entry,
    // and the old verifier, put back from such a copy, would open the store with an
    // unchecked list.
    std::optional<DataKey> newKey;
    if (isFirstFormatVerifier(vault.verifier())) {
        newKey = DataKey::random();
    }
    const DataKey& to = newKey ? *newKey : vault.key();
    const KdfCost stored = costOf(vault.verifier());
    const KdfCost wanted = upgradedCost(stored, vault.cost());
    std::string verifier =
        !newKey && wanted == stored ? vault.verifier() : wrapDataKey(to, password, wanted);
    WriteTransaction transaction(connection);
    const StoredPasswordRecord record = readPasswordRecord(connection);
    requireVaultsVerifier(connection, vault, record);
    std::size_t migrated = resealSecrets(connection, vault.key(), to, !newKey);
    if (newKey) {
        migrated += sealMissingSecrets(connection, to);
    }
    std::optional<std::string> mac = parsePasswordRecord(record.text).listMac;
    // Only first-format values that do not open lagged: they stay, and nothing is written.
    if (!newKey && migrated == 0 && mac && verifier == vault.verifier()) {
        return;
    }
    if (newKey) {
        mac = listMacOf(connection, to);
    }
    // Today's verifier without its MAC is reported at every unlock: a MAC written here would
    // vouch for a list nobody has checked.
    if (!mac) {
        return;
    }
    replacePasswordRecord(connection, record, passwordRecordText(verifier, *mac));
    transaction.commit();
    if (newKey) {
        vault.adopt(std::move(*newKey), std::move(verifier));
    } else {
        vault.replaceVerifier(std::move(verifier));
    }
}

}  // namespace

void upgradeStore(const Connection& connection, Vault& vault, std::string_view password) {
    try {
        upgradeSeals(connection, vault, password);
        giveIdentitiesWhereMissing(connection, vault);
    } catch (const StoreError&) {
        // Read-only, full or in use: the store stays as it was, and the next unlock tries again.
    }
}

}  // namespace merkbox::store
