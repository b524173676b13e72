#pragma once

#include <filesystem>

#include "store/connection.h"
#include "store/vault.h"

namespace merkbox::store {

// How many of the entries' secret values are stored and how many of them do not open under the
// vault's data key.
struct SealCheck {
    std::filesystem::path file;
    int sealed = 0;
    int broken = 0;

    // Not one value opens: the verifier belongs to another store, or every value was altered.
    bool allBroken() const { return sealed > 0 && broken == sealed; }
};

// Tries to open every stored secret value once, on a statement of its own, so that the windows'
// record sets keep their position. A field without a value holds no secret and is not counted;
// every other value is one the record sets would unseal on reading, so one that does not open
// here would stay blank there. The vault must be unlocked.
SealCheck checkSeals(const Connection& connection, const Vault& vault);

}  // namespace merkbox::store
