#pragma once

#include <string_view>

#include "store/engine.h"

namespace merkbox::fuzz {

// Uses a store that openStoreAtStartup has opened the way the windows do: reads the password
// record, unlocks the vault with the master password when its verifier is cheap enough, checks
// the seals and the list MAC and upgrades the store as the unlock does, and reads every field of
// every entry by position. With `writes`, it also stores a first password over "#", adds,
// changes and deletes an entry, and changes the password. Store errors end single steps only.
void walkStore(store::Engine& engine, std::string_view masterPassword, bool writes);

}  // namespace merkbox::fuzz
