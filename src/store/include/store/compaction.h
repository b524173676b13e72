#pragma once

#include <filesystem>
#include <functional>

#include "store/database_key.h"

namespace merkbox::store {

// The steps of a compaction, in order. Each can fail; a failure before Rename leaves the store
// as it was, and every failure after the stale copy is gone removes the new copy.
enum class CompactionStep {
    RemoveStaleCopy,
    WriteCopy,
    FlushCopy,
    VerifyCopy,
    Rename,
    FlushDirectory,
};

// Called just before each step; a test makes a step fail by throwing from it.
using CompactionHook = std::function<void(CompactionStep step, const std::filesystem::path& copy)>;

// Rewrites the store into a fresh copy and puts the copy in the store's place: a copy left by an
// earlier run is discarded, the new one is written, flushed, verified against the store (it opens
// with the key, passes the integrity check and holds the same records) and renamed over the store
// in one atomic step, and the folder is flushed. The copy is private to its owner until it has
// taken the store's owner, group and permissions just before the rename; where they cannot be
// kept, the store stays as it is. The copy is taken, and the store checked against it and
// replaced, under SQLite's EXCLUSIVE lock on the store; while any other connection holds a lock
// on it, or when another program wrote it in between, the store stays as it is (InUse). A store
// that is a link or has several names is never replaced. The caller holds the folder lock
// exclusively.
void compactStore(const std::filesystem::path& store, const std::filesystem::path& copy,
                  const DatabaseKey& key, const CompactionHook& hook);

}  // namespace merkbox::store
