#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>

#include "store/database_key.h"
#include "store/placement.h"
#include "store/store_error.h"

namespace merkbox::store {

// The steps of a compaction, in order. Each can fail; a failure before Rename leaves the store
// as it was, and every failure after the stale copy is gone removes the new copy.
enum class CompactionStep {
    RemoveStaleCopy,
    WriteCopy,
    FlushCopy,
    VerifyCopy,
    KeepGeneration,
    Rename,
    FlushDirectory,
    PruneGenerations,
};

// Called just before each step; a test makes a step fail by throwing from it.
using CompactionHook = std::function<void(CompactionStep step, const std::filesystem::path& copy)>;

// Whether the store as it was becomes a backup generation, made at `now`, before the copy takes
// its place; the generations the retention does not keep go once the rename is done.
struct BackupPlan {
    std::chrono::local_seconds now;
    PlacementCalls calls = PlacementCalls::system();
};

// Rewrites the store into a fresh copy and puts the copy in the store's place: a copy left by an
// earlier run is discarded, the new one is written, flushed, verified against the store (it opens
// with the key, passes the integrity check and holds the same records) and renamed over the store
// in one atomic step, and the folder is flushed. The copy is private to its owner until it has
// taken the store's owner, group and permissions just before the rename; where they cannot be
// kept, the store stays as it is. The copy is taken, and the store checked against it and
// replaced, under SQLite's EXCLUSIVE lock on the store; while any other connection holds a lock
// on it, or when another program wrote it in between, the store stays as it is (InUse). A store
// that is a link (StoreIsALink) or has several names (StoreHasOtherNames) is never replaced. The
// caller holds the folder lock exclusively.
//
// With a backup plan, the store's file becomes a generation (see keepGeneration) just before the
// rename, under the same lock; a generation that cannot be made leaves the compaction to go on
// without one, since the copy holds the same content. A store whose other names are all its own
// generations is replaced as any other. Before that, the copy a restore that was cut off left is
// taken up with the stale copy (see takeUpRestoredCopy), unless it cannot be now.
//
// Where the plan's generation is not there afterwards, `missingGeneration` gets the first reason:
// the failure of keeping it, or of the compaction that failed before or after (a linked
// generation goes with a failed rename). It names the backup folder or the store, never a copy
// or a temporary file. A failed compaction throws as well.
void compactStore(const std::filesystem::path& store, const std::filesystem::path& copy,
                  const DatabaseKey& key, const CompactionHook& hook,
                  const std::optional<BackupPlan>& backup = std::nullopt,
                  std::optional<StoreError>* missingGeneration = nullptr);

}  // namespace merkbox::store
