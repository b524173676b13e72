#include <cstdint>
#include <string>

#include "fuzz_checks.h"
#include "fuzz_targets.h"

namespace merkbox::fuzz {

namespace {

using store::StoreError;
using store::StoreErrorCause;
using store::Vault;

// Unseals under this one when the input's own verifier does not open.
const Vault& fallbackVault() {
    static Vault vault;
    if (!vault.unlocked()) {
        vault.create("Meister", kCheapestCost);
    }
    return vault;
}

const Vault& lockedVault() {
    static const Vault vault;
    return vault;
}

// Whether the verifier opens with the password, through opens() and unlock(), which must agree.
// Only a text the vault's own parser refuses may throw, and it must throw from both.
bool opensBothWays(std::string_view verifier, std::string_view password, Vault& vault) {
    const bool parses = Vault::isVerifier(verifier);
    bool opens = false;
    bool unlocks = false;
    try {
        opens = Vault::opens(verifier, password);
        unlocks = vault.unlock(verifier, password);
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
    const std::string_view verifier = input.rest();
    if (Vault::isVerifier(verifier) && !isCheapVerifier(verifier)) {
        return;
    }
    Vault vault;
    if (!opensBothWays(verifier, password, vault)) {
        return;
    }
    // A password change keeps the data key: what it sealed opens after the rewrap.
    const std::string sealed = vault.seal(password, 1);
    const std::string rewrapped = vault.rewrap(password, kCheapestCost);
    Vault again;
    if (!again.unlock(rewrapped, password) || again.unseal(sealed, 1) != password) {
        broken("a rewrapped verifier opens to the same data key");
    }
}

void fuzzSealed(InputReader& input) {
    const int field = static_cast<std::int8_t>(input.byte());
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
        lockedVault().unseal(sealed, field);
        broken("a locked vault unseals nothing");
    } catch (const StoreError& error) {
        if (error.cause() != StoreErrorCause::VaultLocked) {
            broken("a locked vault says it is locked");
        }
    }
    try {
        const std::string text = vault->unseal(sealed, field);
        if (vault->unseal(vault->seal(text, field), field) != text) {
            broken("what is sealed unseals to the same text");
        }
    } catch (const StoreError& error) {
        if (error.cause() != StoreErrorCause::SealBroken) {
            broken("a sealed value that does not open is reported as broken");
        }
    }
}

}  // namespace merkbox::fuzz
