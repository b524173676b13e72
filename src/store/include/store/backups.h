#pragma once

#include <chrono>
#include <filesystem>
#include <optional>

#include "store/database_key.h"
#include "store/placement.h"

namespace merkbox::store {

// The folder beside the store that keeps its backup generations.
inline constexpr const char* kBackupFolderName = "Merkbox-Sicherungen";
std::filesystem::path backupFolderOf(const std::filesystem::path& store);

// Makes the store, as it is now, a backup generation named by `now`, in the backup folder
// (made with mode 0700, owner and group as the store's, if missing). Where the file system
// links, the store's file itself gets the generation's name as a second one, so that it stays
// when the store is replaced; elsewhere it is copied with permissions no wider than the store's,
// flushed and verified against the store. The generation's name is given only once it is
// complete. Nothing is made when the newest generation holds the same content: then that one is
// returned. The caller holds the folder lock, and no one writes the store meanwhile.
std::filesystem::path keepGeneration(const std::filesystem::path& store, const DatabaseKey& key,
                                     std::chrono::local_seconds now,
                                     const PlacementCalls& calls = PlacementCalls::system());

}  // namespace merkbox::store
