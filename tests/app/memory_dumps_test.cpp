#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "process/memory_dumps.h"

namespace merkbox::testing {
namespace {

// The soft and hard core file size limits as the kernel shows them to anyone who looks.
std::string coreLimitsShown() {
    std::ifstream limits("/proc/self/limits");
    std::string line;
    while (std::getline(limits, line)) {
        if (line.rfind("Max core file size", 0) == 0) {
            std::istringstream fields(line.substr(std::string("Max core file size").size()));
            std::string soft;
            std::string hard;
            fields >> soft >> hard;
            return soft + " " + hard;
        }
    }
    return "none";
}

// Runs in a process of its own: what it changes must not reach the test runner.
[[noreturn]] void forbidAndReport() {
    const bool forbidden = app::forbidMemoryDumps();
    const int dumpable = ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0);
    const std::string limits = coreLimitsShown();
    std::fprintf(stderr, "forbidden %d, dumpable %d, core limits %s\n", forbidden ? 1 : 0, dumpable,
                 limits.c_str());
    std::exit(forbidden && dumpable == 0 && limits == "0 0" ? 0 : 1);
}

TEST(MemoryDumpsTest, TheProcessIsNotDumpableAndMayWriteNoCoreFile) {
    EXPECT_EXIT(forbidAndReport(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace merkbox::testing
