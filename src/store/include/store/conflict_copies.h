#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

namespace merkbox::store {

// Whether a file name is one a sync tool gives its conflict copy of "Merkbox.mdb", the version
// of another computer kept beside the one it chose:
//   Syncthing  Merkbox.sync-conflict-20261214-153000-ABCDEF7.mdb
//   Nextcloud  Merkbox (conflicted copy 2026-12-14 153000).mdb, older Merkbox_conflict-….mdb
//   Dropbox    Merkbox (Laptop's conflicted copy 2026-12-14).mdb
bool isConflictCopyName(std::string_view name);

// The regular files in the folder whose names are conflict copies, sorted by name.
std::vector<std::filesystem::path> conflictCopiesIn(const std::filesystem::path& folder);

}  // namespace merkbox::store
