#pragma once

#include "store/engine.h"

namespace merkbox::store {

// Start-up's store steps: create a fresh store when there is none, compact the store through
// "XMerkbox.mdb" into its own place, and open it. A compaction that cannot run (another instance
// holds the store, the disk is full, a step fails) leaves the store as it was, and it is opened
// unchanged. A store that cannot be opened or read is a StoreError naming the cause; then no
// file has been changed. Every file is keyed with the engine's database key.
Database openStoreAtStartup(Engine& engine);

}  // namespace merkbox::store
