#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>

#include "store/database_key.h"
#include "store/placement.h"

namespace merkbox::store {

// The steps of a restore, in order; a test makes one fail by throwing from the hook.
enum class RestoreStep {
    CopyGeneration,
    KeepCurrentStore,
    Rename,
};
using RestoreHook = std::function<void(RestoreStep step)>;

// Checks that a generation can take the store's place: it opens with the key, passes SQLite's
// full integrity check and is a store of this program. A StoreError naming the generation if not.
void checkGeneration(const std::filesystem::path& generation, const DatabaseKey& key);

// Puts a generation in the store's place and keeps it as it was. First the generation is copied
// beside the store (restoredCopyOf; a copy an earlier restore left there is taken up before, see
// takeUpRestoredCopy), flushed and verified against it; then the store as it is becomes a
// generation itself (made at `now`; a store that no longer opens is kept byte for byte); then the
// copy takes the store's name, its owner, group and permissions in one rename. A store that
// another program reads or writes meanwhile is not replaced (InUse), nor one that is a link or
// has names other than its own generations. Where the store is missing, the copy takes the free
// name. Any failure leaves the store and every generation as they were. The caller holds the
// folder lock exclusively. Returns the generation that holds the store as it was; nothing where
// there was no store.
std::optional<std::filesystem::path> restoreGeneration(const std::filesystem::path& store,
                                                       const std::filesystem::path& generation,
                                                       const DatabaseKey& key,
                                                       std::chrono::local_seconds now,
                                                       const PlacementCalls& calls,
                                                       const RestoreHook& hook = {});

}  // namespace merkbox::store
