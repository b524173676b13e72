#include "process/memory_dumps.h"

#include <sys/prctl.h>
#include <sys/resource.h>

namespace merkbox::app {

bool forbidMemoryDumps() {
    const rlimit noCoreFile{0, 0};
    const bool noCore = ::setrlimit(RLIMIT_CORE, &noCoreFile) == 0;
    const bool notDumpable = ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
    return noCore && notDumpable;
}

}  // namespace merkbox::app
