#pragma once

namespace merkbox::app {

// Keeps the running program's memory, and the passwords in it, out of memory dumps: the core
// file size limit goes to zero and the process becomes non-dumpable, so that the kernel writes
// no core dump of it and other processes of the same user can neither attach a debugger to it
// nor read its memory through /proc. Whether both took effect.
bool forbidMemoryDumps();

}  // namespace merkbox::app
