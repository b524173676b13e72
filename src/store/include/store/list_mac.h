#pragma once

#include <filesystem>
#include <string>

#include "store/connection.h"
#include "store/data_key.h"
#include "store/vault.h"

namespace merkbox::store {

// The list MAC authenticates the list of entries, which stays readable before the master
// password so that the list can be filled: a keyed BLAKE2b under a subkey of the data key, over
// every entry's key and name in table order. A renamed, added, removed or reordered entry
// changes it; the secrets are covered by their own seals. Every save and delete writes it anew
// from what its transaction reads.
std::string listMacOf(const Connection& connection, const DataKey& key);

// What the unlock found when it compared the stored list MAC with the list.
struct ListMacCheck {
    enum class Result { Matches, Missing, Changed };
    std::filesystem::path file;
    Result result = Result::Matches;

    bool changed() const { return result == Result::Changed; }
};

// Compares the list MAC stored in the password record with the list as it is now, in one read.
// A store of the first format, from before the list MAC, has none: Missing. Today's verifier
// without a MAC beside it counts as Changed. The vault must be unlocked.
ListMacCheck checkListMac(const Connection& connection, const Vault& vault);
// The same for another store, opened with its own data key.
ListMacCheck checkListMac(const Connection& connection, const DataKey& key);

}  // namespace merkbox::store
