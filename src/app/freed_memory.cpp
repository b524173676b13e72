#include "app/freed_memory.h"

#include <sys/auxv.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <cstdlib>
#include <sstream>

namespace merkbox::app {

namespace {

constexpr const char* kTunablesVariable = "GLIBC_TUNABLES";
// Any byte but zero will do; a freed block then reads 0xA5 throughout.
constexpr const char* kWipingTunables[] = {"glibc.malloc.tcache_count=0",
                                           "glibc.malloc.perturb=165"};

bool holds(const std::string& tunables, const std::string& setting) {
    std::istringstream entries(tunables);
    std::string entry;
    while (std::getline(entries, entry, ':')) {
        if (entry == setting) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::string tunablesWipingFreedMemory(const char* current) {
    std::string tunables = current == nullptr ? "" : current;
    for (const char* setting : kWipingTunables) {
        if (!holds(tunables, setting)) {
            tunables += tunables.empty() ? "" : ":";
            tunables += setting;
        }
    }
    return tunables;
}

bool wipesFreedMemory(const char* current) {
    return current != nullptr && tunablesWipingFreedMemory(current) == current;
}

void restartWipingFreedMemory(char** argv) {
    const char* current = std::getenv(kTunablesVariable);
    // A program started with raised privileges has its tunables filtered; starting it again
    // would never end.
    if (wipesFreedMemory(current) || ::getauxval(AT_SECURE) != 0) {
        return;
    }
    const std::string tunables = tunablesWipingFreedMemory(current);
    if (::setenv(kTunablesVariable, tunables.c_str(), 1) != 0) {
        return;
    }
    // Started by its own path rather than as /proc/self/exe, so that it keeps its name in the
    // process list.
    std::array<char, PATH_MAX> path{};
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (length <= 0) {
        return;
    }
    ::execv(path.data(), argv);
    // Still here: the program goes on as it is, with freed memory left as it was.
}

}  // namespace merkbox::app
