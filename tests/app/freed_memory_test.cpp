#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/freed_memory.h"
#include "support/case_name.h"

namespace merkbox::testing {
namespace {

constexpr const char* kWiping = "glibc.malloc.tcache_count=0:glibc.malloc.perturb=165";

struct TunablesCase {
    std::string name;
    const char* current;
    std::string wiping;
    bool alreadyWiping;
};

void PrintTo(const TunablesCase& tunables, std::ostream* out) {
    *out << tunables.name;
}

class TunablesTest : public ::testing::TestWithParam<TunablesCase> {};

TEST_P(TunablesTest, AddsWhatIsMissingAndKeepsTheRest) {
    const TunablesCase& c = GetParam();
    EXPECT_EQ(app::tunablesWipingFreedMemory(c.current), c.wiping);
    EXPECT_EQ(app::wipesFreedMemory(c.current), c.alreadyWiping);
}

INSTANTIATE_TEST_SUITE_P(
    Tunables, TunablesTest,
    ::testing::Values(
        TunablesCase{"Unset", nullptr, kWiping, false}, TunablesCase{"Empty", "", kWiping, false},
        TunablesCase{"Others", "glibc.malloc.arena_max=2",
                     std::string("glibc.malloc.arena_max=2:") + kWiping, false},
        TunablesCase{"OneOfThem", "glibc.malloc.perturb=165",
                     "glibc.malloc.perturb=165:glibc.malloc.tcache_count=0", false},
        TunablesCase{
            "BothAmongOthers",
            "glibc.malloc.perturb=165:glibc.malloc.arena_max=2:glibc.malloc.tcache_count=0",
            "glibc.malloc.perturb=165:glibc.malloc.arena_max=2:glibc.malloc.tcache_count=0", true}),
    CaseName{});

// This process's arguments, as it was started.
std::vector<std::string> ownArguments() {
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::string> arguments;
    for (std::size_t start = 0; start < all.size();) {
        const std::size_t end = all.find('\0', start);
        arguments.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    return arguments;
}

// Frees a block that held a text and reads the block's bytes back through /proc/self/mem, past
// the first 16, where glibc keeps its own pointers in a free block.
bool freedBlockKeepsItsText() {
    constexpr std::array<char, 24> kText = {'g', 'e', 'h', 'e', 'i', 'm', 'e', 's',
                                            ' ', 'P', 'a', 's', 's', 'w', 'o', 'r',
                                            't', ' ', 'n', 'o', 'c', 'h', ' ', 'd'};
    constexpr std::size_t kSize = 40;
    auto* block = static_cast<char*>(std::malloc(kSize));
    // Written through volatile: the compiler would drop stores into a block that is only freed.
    volatile char* const bytes = block;
    for (std::size_t i = 0; i < kSize; ++i) {
        bytes[i] = i >= 16 && i - 16 < kText.size() ? kText[i - 16] : '\0';
    }
    const auto address = reinterpret_cast<std::uintptr_t>(block);
    std::free(block);
    std::array<char, kText.size()> after{};
    const int memory = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
    const ssize_t read =
        ::pread(memory, after.data(), after.size(), static_cast<off_t>(address + 16));
    ::close(memory);
    return read == static_cast<ssize_t>(after.size()) && after == kText;
}

// Starts this process again as the program does at its start, then frees a block.
[[noreturn]] void restartThenFree() {
    std::vector<std::string> arguments = ownArguments();
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    app::restartWipingFreedMemory(argv.data());
    const bool wiping = app::wipesFreedMemory(std::getenv("GLIBC_TUNABLES"));
    const bool kept = freedBlockKeepsItsText();
    // The kernel names a process after the file it was started from, cut to 15 characters.
    std::ifstream comm("/proc/self/comm");
    std::string name;
    std::getline(comm, name);
    const bool named = name == std::string(program_invocation_short_name).substr(0, 15);
    std::fprintf(stderr, "tunables in effect %d, freed text kept %d, name %s\n", wiping ? 1 : 0,
                 kept ? 1 : 0, name.c_str());
    std::exit(wiping && !kept && named ? 0 : 1);
}

TEST(FreedMemoryTest, TheProgramStartsItselfAgainAndThenOverwritesWhatItFrees) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer brings its own allocator, which glibc's tunables do not "
                    "reach";
#endif
    if (std::getenv("GLIBC_TUNABLES") == nullptr) {
        // What the check below sees without the tunables.
        EXPECT_TRUE(freedBlockKeepsItsText());
    }
    // Started afresh rather than forked, as the program itself is; the process started runs
    // this test again up to here, with the environment it was given.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(restartThenFree(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace merkbox::testing
