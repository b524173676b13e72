#pragma once

#include <string_view>

#include "store/engine.h"

namespace merkbox::fuzz {

// Uses a store that openStoreAtStartup has opened the way the windows do: reads the password
// record, unlocks the vault with the master password when its verifier is cheap enough, and
// reads every field of every entry by position. With `writes`, it also adds, changes and
// deletes an entry and stores a new verifier. Store errors end single steps only.
void walkStore(store::Engine& engine, std::string_view masterPassword, bool writes);

}  // namespace merkbox::fuzz
