#pragma once

#include <string>

namespace merkbox::app {

// glibc leaves freed memory as it was, so a password in a freed block stays readable until the
// block is used again. Its malloc tunables can overwrite every block as it is freed (perturb),
// and keep small blocks out of the per-thread cache, whose blocks the overwriting skips
// (tcache_count=0). glibc reads them only when a program starts, from GLIBC_TUNABLES.

// The value for GLIBC_TUNABLES that keeps what `current` (may be null) sets and adds these two.
std::string tunablesWipingFreedMemory(const char* current);

// Whether the tunables in `current` (may be null) wipe freed memory.
bool wipesFreedMemory(const char* current);

// Starts the program again, with the same arguments, once GLIBC_TUNABLES wipes freed memory;
// returns at once when it already does, or when the program cannot start itself again.
void restartWipingFreedMemory(char** argv);

}  // namespace merkbox::app
