#pragma once

#include <filesystem>
#include <functional>

namespace merkbox::store {

// The two calls that give a finished file its final name without replacing a file that already
// bears it. Tests replace them to act as a file system that lacks one of them.
struct PlacementCalls {
    std::function<int(const char* from, const char* to)> link;
    std::function<int(const char* from, const char* to)> renameWithoutReplacing;

    // The system's own: link() and renameat2() with RENAME_NOREPLACE.
    static PlacementCalls system();
};

// Gives the file `from` the name `to` in one step, so that no half-made file ever bears it, and
// only if nothing bears that name yet; `from` is gone afterwards. Returns false, touching
// nothing under `to`, when that name is taken.
//
// A hard link is tried first. File systems without hard links (vfat, exFAT, many FUSE file
// systems) refuse it; then a rename that refuses to replace is tried, and where the file system
// does not know that flag either, the name is reserved by an exclusive create and the file
// renamed over the reservation. The caller holds the folder lock exclusively, so no other
// instance of this program can come between the two.
bool placeWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to,
                           const PlacementCalls& calls);

}  // namespace merkbox::store
