#pragma once

#include <chrono>
#include <filesystem>

#include "store/database_key.h"
#include "store/placement.h"

namespace merkbox::store {

// The name a restore writes its copy of the generation under, beside the store, before the copy
// takes the store's name.
std::filesystem::path restoredCopyOf(const std::filesystem::path& store);

// Takes up the copy that a restore cut off before its rename left beside the store. A copy that
// holds what the store or a generation holds, byte for byte or record for record, goes, and so
// does one that is no whole store (cut off while it was written). One that opens with the key
// and holds something kept nowhere else becomes a generation made at `now`, byte for byte,
// before it goes. Nothing happens where there is none. A step that fails, or a file this run can
// no longer judge (KeyForgotten), is a StoreError that leaves the copy in place. The caller holds
// the folder lock exclusively, and nothing of SQLite has the copy or a generation open in this
// process.
void takeUpRestoredCopy(const std::filesystem::path& store, const DatabaseKey& key,
                        std::chrono::local_seconds now, const PlacementCalls& calls);

}  // namespace merkbox::store
