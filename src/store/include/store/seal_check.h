#pragma once

#include <filesystem>

#include "store/connection.h"
#include "store/vault.h"

namespace merkbox::store {

// How many of the entries' secret values are stored, how many of them do not open under the
// vault's data key, and how many secret fields hold no value at all.
struct SealCheck {
    std::filesystem::path file;
    int sealed = 0;
    int broken = 0;
    int missing = 0;

    // Not one value opens: the verifier belongs to another store, or every value was altered.
    bool allBroken() const { return sealed > 0 && broken == sealed; }
    // The fields that the windows show empty.
    int unreadable() const { return broken + missing; }
};

// Tries to open every stored secret value once, on a statement of its own, so that the windows'
// record sets keep their position; every value is one the record sets would unseal on reading,
// so one that does not open here would stay blank there. Once a store has a master password,
// every secret field holds a sealed value, so a field without one was emptied outside the
// program: it is counted as missing. The vault must be unlocked.
SealCheck checkSeals(const Connection& connection, const Vault& vault);

}  // namespace merkbox::store
