#pragma once

#include <filesystem>

#include "store/placement.h"

namespace merkbox::store {

// Renames a journal found without its store to "<store>-journal.<time>", never replacing
// another; nothing when there is none. Its pages may be the last remains of the lost store.
void setAsideJournalOf(const std::filesystem::path& store, const PlacementCalls& placementCalls);

// Removes the store's journal before another file takes the store's name, so that SQLite never
// plays it into that file. The caller holds SQLite's EXCLUSIVE lock on the store. A journal that
// starts with SQLite's magic is left and the store reported InUse.
void removeIdleJournal(const std::filesystem::path& store);

}  // namespace merkbox::store
