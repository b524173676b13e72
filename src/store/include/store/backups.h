#pragma once

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "store/backup_retention.h"
#include "store/connection.h"
#include "store/database_key.h"
#include "store/placement.h"

namespace merkbox::store {

// The folder beside the store that keeps its backup generations.
inline constexpr const char* kBackupFolderName = "Merkbox-Sicherungen";
std::filesystem::path backupFolderOf(const std::filesystem::path& store);

// The local time now, as generation names and the retention count it.
std::chrono::local_seconds localTimeNow();

// Where a generation's bytes come from.
struct GenerationBytes {
    // The store's file itself gets the generation's name as a second one, where the file system
    // links. Only right where the store's file is about to be replaced by a new one, as the
    // compaction does; a store written on in place needs a copy of its own.
    bool link = false;
    // A file that holds the store's content, copied byte for byte where no link is made. Without
    // one, the store is exported through the connection, which then must be in no transaction.
    std::optional<std::filesystem::path> copyOf;
};

// Makes the store, as the connection reads it now, a backup generation named by `now`, in the
// backup folder (made with mode 0700, owner and group as the store's, if missing). A copy gets
// permissions no wider than 0600 and the store's, and is flushed and verified against the store
// (it opens with the key, passes the full integrity check and holds the same records) before it
// gets its name. Nothing is made when the newest generation made, or else the newest one dated
// after `now`, holds the same content (see latestGenerations): then that one is returned. The
// caller holds the folder lock, and no one writes the store meanwhile.
std::filesystem::path keepGeneration(const Connection& store, const DatabaseKey& key,
                                     std::chrono::local_seconds now, const GenerationBytes& bytes,
                                     const PlacementCalls& calls = PlacementCalls::system());
// An exported copy, through a connection of its own.
std::filesystem::path keepGeneration(const std::filesystem::path& store, const DatabaseKey& key,
                                     std::chrono::local_seconds now,
                                     const PlacementCalls& calls = PlacementCalls::system());

// The store's generations, by the dates in their names, newest first; none where the backup
// folder is missing or cannot be read, so that a start goes on. Which of them counts as the
// newest, with one dated after now among them, newestFirst tells.
std::vector<GenerationName> listGenerations(const std::filesystem::path& store);
// The same for a listing the user asked for, in the order of newestFirst: a backup folder that
// exists but cannot be read, or a generation in it that cannot be looked at, is a StoreError
// (FolderAccessDenied or FolderUnreadable) naming the folder, not an empty list.
std::vector<GenerationName> listGenerationsToShow(const std::filesystem::path& store,
                                                  std::chrono::local_seconds now);

// Whether every name of the file other than the store's own is one of its generations: what a
// compaction that ended between linking the generation and renaming leaves.
bool otherNamesAreGenerations(const std::filesystem::path& store, const struct stat& status);

// Removes the generations the retention does not keep (generationsToPrune), but only once the
// generation that holds the store's content is verified against it (it opens with the key, passes
// the full integrity check and holds the same records): the newest one made, or else the newest
// one dated after `now`. With neither, nothing goes and the first one's failure is thrown.
// Returns how many went.
std::size_t pruneGenerations(const std::filesystem::path& store, const DatabaseKey& key,
                             std::chrono::local_seconds now);

// Removes every generation that is the store's own file under a second name: one linked for a
// replacement that then failed, whose store stays in place and would change it.
void forgetLinkedGeneration(const std::filesystem::path& store);

// Keeps a store that does not open, byte for byte, as a generation: linked, or else copied.
// Nothing of SQLite may have it open in this process.
std::filesystem::path keepUnreadableStore(const std::filesystem::path& store,
                                          std::chrono::local_seconds now,
                                          const PlacementCalls& calls);

// The way back from a store that no longer opens: the first generation in the order of
// newestFirst that opens with the key, passes the quick integrity check and holds entries; where
// none holds any, the first that opens and passes. An empty one is seldom the state wanted back.
std::optional<GenerationName> newestReadableGeneration(const std::filesystem::path& store,
                                                       const DatabaseKey& key,
                                                       std::chrono::local_seconds now);

}  // namespace merkbox::store
