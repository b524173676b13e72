#pragma once

#include <cstddef>
#include <string>

#include "store/connection.h"
#include "store/data_key.h"
#include "store/vault.h"

namespace merkbox::store {

// What a merge brought into the store.
struct MergeCounts {
    std::size_t added = 0;      // entries only the other store had
    std::size_t changed = 0;    // entries the other store had changed since
    std::size_t deleted = 0;    // entries the other store had deleted, unchanged here since
    std::size_t keptTwice = 0;  // entries changed on both sides: the other's version kept beside
    std::size_t total() const { return added + changed + deleted + keptTwice; }
    bool operator==(const MergeCounts&) const = default;
};

// The name an entry of the other store gets where it is kept beside this store's version of the
// same entry: the name with the first number from 2 on that no entry has yet, "Bank (2)".
std::string distinguishedName(const std::string& name, const std::vector<std::string>& taken);

// Merges another Merkbox store, open on `other` and opened with its data key, into the store on
// `connection`, entry by entry, three-way by the entries' ancestry:
// - an entry on both sides: equal, or this side's version newer (the other's is in its
//   ancestry): nothing; the other side's newer: it replaces this one; neither: both are kept,
//   the other's under a distinguished name and an identity of its own;
// - an entry only on the other side comes in, unless this side deleted that version or a later
//   one; equal in name and values to an entry here, it is that entry (two copies upgraded apart
//   gave one entry two identities); under such another identity, one side's version in the
//   other's ancestry is the same entry changed on that side (the other's version replaces this
//   one and brings its identity), and a shared version with neither in the other's ancestry
//   keeps both, as above;
// - an entry the other side deleted goes, where this side has not changed it since; a changed
//   one stays.
// The other store's list MAC must vouch for its list, identities, ancestries and deletions: one
// without a MAC, or whose MAC does not match, is refused as Damaged and nothing is merged.
// Values are opened with the other store's key and sealed anew with this one's. One write
// transaction, refused like every entry write while the vault is locked or the password record
// no longer holds its verifier. The other store is only read. Its values that do not open stay
// out: they are still in the other file.
MergeCounts mergeStore(const Connection& connection, const Vault& vault, const Connection& other,
                       const DataKey& otherKey);

}  // namespace merkbox::store
