#include "store/vault.h"

#include <utility>

#include "store/store_error.h"

namespace merkbox::store {

Vault::Vault() {
    startSodium();
}

bool Vault::isVerifier(std::string_view text) {
    try {
        parsePasswordRecord(text);
        return true;
    } catch (const StoreError&) {
        return false;
    }
}

bool Vault::unlock(std::string_view text, std::string_view password) {
    PasswordRecord record = parsePasswordRecord(text);
    std::optional<DataKey> key = unwrapDataKey(record.verifier, password);
    if (!key) {
        return false;
    }
    adopt(std::move(*key), std::move(record.verifier));
    return true;
}

bool Vault::opens(std::string_view text, std::string_view password) {
    return unwrapDataKey(parsePasswordRecord(text).verifier, password).has_value();
}

void Vault::adopt(DataKey key, std::string verifier) {
    key_.emplace(std::move(key));
    verifier_ = std::move(verifier);
}

void Vault::replaceVerifier(std::string verifier) {
    if (!unlocked()) {
        throw StoreError(StoreErrorCause::VaultLocked, "", "replace the verifier");
    }
    verifier_ = std::move(verifier);
}

void Vault::lock() {
    key_.reset();
    verifier_.clear();
}

const DataKey& Vault::key() const {
    if (!key_) {
        throw StoreError(StoreErrorCause::VaultLocked, "", "no data key");
    }
    return *key_;
}

}  // namespace merkbox::store
