#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/connection.h"
#include "store/data_key.h"
#include "store/entry_batch.h"
#include "store/secret_bytes.h"

namespace merkbox::store {

// Where an entry comes from, so that two copies of one store can be merged: a random identity
// that never changes, and its ancestry, a keyed digest of each of its last versions, newest
// first. A deleted entry leaves its identity and the digests of the versions it had, never its
// name or values. The tables live beside Haupt; a store of an earlier version gets them at its
// next unlock.
inline constexpr std::string_view kOriginTable = "entry_origin";
inline constexpr std::string_view kDeletionTable = "deleted_entry";
inline constexpr std::string_view kHistoryKeyTable = "history_key";
// How many versions an ancestry remembers.
inline constexpr std::size_t kAncestryLength = 8;

using Ancestry = std::vector<std::string>;

struct Origin {
    std::string identity;
    Ancestry ancestry;  // never empty: the first digest is the entry's version now
    bool operator==(const Origin&) const = default;
};

// The key the version digests are made with. It is derived from the data key the store has when
// its entries first get identities, so that two copies of one store upgraded apart make the same
// digests, and it is kept sealed under the data key, so that a new master password keeps the
// ancestries comparable with copies made before it.
class HistoryKey {
  public:
    static HistoryKey derivedFrom(const DataKey& key);
    explicit HistoryKey(SecretBytes bytes) : bytes_(std::move(bytes)) {}

    // The keyed digest of one version of an entry: its name and both values, a missing value
    // told apart from an empty one. Tells nothing about the values without the key.
    std::string digestOf(const PlainEntry& entry) const;
    bool operator==(const HistoryKey& other) const;

    std::string sealedWith(const DataKey& key) const;
    static HistoryKey unsealedWith(const DataKey& key, std::string_view sealed);

  private:
    SecretBytes bytes_;
};

// Whether the store holds the tables of identities (all three, or none: see requireOwnSchema).
bool holdsOrigins(const Connection& connection);
// The store's history key, opened with the data key; nothing while the store has no identities.
std::optional<HistoryKey> readHistoryKey(const Connection& connection, const DataKey& key);

// A new random identity.
std::string newIdentity();
// The ancestry as stored: digests separated by spaces. A text that is not one reads as empty.
Ancestry parseAncestry(std::string_view text);
std::string ancestryText(const Ancestry& ancestry);
// The version first, then the ancestry it came from, as long as an ancestry is kept.
Ancestry descendant(const std::string& version, const Ancestry& from);

// An entry as stored, opened with the data key. A value whose seal does not open is taken as its
// sealed text, so that its digest still tells this stored value from any other, and `complete`
// (where given) is set false.
PlainEntry readStoredEntry(const Connection& connection, const DataKey& key, std::int64_t entry,
                           bool* complete = nullptr);

// Within a write to the store: the entry has been written; its ancestry gains the new version
// (one that did not change stays as it is), an entry without identity gets one. Nothing where
// the store has no identities yet: the next unlock gives them.
void recordVersion(const Connection& connection, const DataKey& key, std::int64_t entry);
// Within a write to the store, before the entry is deleted: its identity and ancestry become a
// deletion record.
void recordDeletion(const Connection& connection, std::int64_t entry);

// Whether every entry has its identity, in a store that has the tables.
bool originsComplete(const Connection& connection);
// Within a write transaction: makes the tables and the history key where there are none, gives
// every entry without identity one and forgets identities of entries no longer there.
void giveIdentities(const Connection& connection, const DataKey& key);
// Within a password change: the history key sealed anew under the new data key.
void resealHistoryKey(const Connection& connection, const DataKey& from, const DataKey& to);

}  // namespace merkbox::store
