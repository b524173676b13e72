#include <cstdint>
#include <string>
#include <utility>

#include "fuzz_checks.h"
#include "fuzz_targets.h"
#include "store/data_key.h"
#include "store/verifier.h"

namespace merkbox::fuzz {

namespace {

using store::DataKey;
using store::StoreError;
using store::StoreErrorCause;
using store::Vault;

// Unseals under this one when the input's own verifier does not open.
const Vault& fallbackVault() {
    static Vault vault;
    if (!vault.unlocked()) {
        DataKey key = DataKey::random();
        std::string verifier = store::wrapDataKey(key, "Meister", kCheapestCost);
        vault.adopt(std::move(key), std::move(verifier));
    }
    return vault;
}

const Vault& lockedVault() {
    static const Vault vault;
    return vault;
}

// Whether the password record's text opens with the password, through opens() and unlock(),
// which must agree. Only a text the vault's own parser refuses may throw, and it must throw
// from both.
bool opensBothWays(std::string_view text, std::string_view password, Vault& vault) {
    const bool parses = Vault::isVerifier(text);
    bool opens = false;
    bool unlocks = false;
    try {
        opens = Vault::opens(text, password);
        unlocks = vault.unlock(text, password);
        if (!parses) {
            broken("a text that is no verifier opens");
        }
    } catch (const StoreError& error) {
        if (parses || error.cause() != StoreErrorCause::Damaged) {
            broken("only a text that is no verifier is refused, as damaged");
        }
        return false;
    }
    if (opens != unlocks || unlocks != vault.unlocked()) {
        broken("opens and unlock agree");
    }
    return unlocks;
}

}  // namespace

void fuzzVerifier(InputReader& input) {
    const std::string password(input.text());
    const std::string_view text = input.rest();
    if (Vault::isVerifier(text) && !isCheapVerifier(text)) {
        return;
    }
    Vault vault;
    if (!opensBothWays(text, password, vault)) {
        return;
    }
    // Every write compares the stored verifier with the one the vault remembers.
    if (store::parsePasswordRecord(text).verifier != vault.verifier()) {
        broken("the vault remembers the verifier it unlocked");
    }
    // The key wrapped again opens to the same key: what it sealed opens after the wrap.
    const std::string sealed = vault.key().seal(password, 1, 1);
    const std::string wrapped = store::wrapDataKey(vault.key(), password, kCheapestCost);
    Vault again;
    if (!again.unlock(wrapped, password) || again.key().unseal(sealed, 1, 1) != password) {
        broken("a key wrapped again opens to the same data key");
    }
    // The format is authenticated with the wrap: relabelled as the first one, it no longer opens.
    if (store::isFirstFormatVerifier(wrapped) ||
        Vault::opens("merkbox-v1" + wrapped.substr(wrapped.find('$')), password)) {
        broken("today's verifier cannot pass for one of the first format");
    }
}

void fuzzSealed(InputReader& input) {
    const int field = static_cast<std::int8_t>(input.byte());
    const std::int64_t entry = static_cast<std::int8_t>(input.byte());
    const std::string verifier(input.text());
    const std::string password(input.text());
    const std::string_view sealed = input.rest();

    Vault own;
    const Vault* vault = &fallbackVault();
    if (Vault::isVerifier(verifier) && isCheapVerifier(verifier) &&
        own.unlock(verifier, password)) {
        vault = &own;
    }
    try {
        lockedVault().key();
        broken("a locked vault has no key");
    } catch (const StoreError& error) {
        if (error.cause() != StoreErrorCause::VaultLocked) {
            broken("a locked vault says it is locked");
        }
    }
    const DataKey& key = vault->key();
    try {
        const std::string text = key.unseal(sealed, entry, field);
        const std::string again = key.seal(text, entry, field);
        if (key.unseal(again, entry, field) != text) {
            broken("what is sealed unseals to the same text");
        }
        if (store::isFirstFormatSeal(again)) {
            broken("only today's format is sealed");
        }
        try {
            key.unseal(again, entry + 1, field);
            broken("a seal opens for its own entry only");
        } catch (const StoreError&) {
        }
    } catch (const StoreError& error) {
        if (error.cause() != StoreErrorCause::SealBroken) {
            broken("a sealed value that does not open is reported as broken");
        }
    }
}

}  // namespace merkbox::fuzz
