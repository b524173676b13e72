#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "store/backups.h"
#include "store/engine.h"
#include "store/startup.h"
#include "store/store_error.h"
#include "support/store_fixture.h"
#include "support/temp_working_dir.h"

// A kill at any step of making, pruning or restoring a generation loses neither the store nor
// the newest generation: after it, the store opens and holds one of the states it ever held,
// the newest generation opens and holds one too, and the next start and restore go on.

namespace merkbox::testing {
namespace {

const std::vector<Entry> kOne = {{"Bank", "DE00 1234", "4711"}};
const std::vector<Entry> kTwo = {{"Bank", "DE00 1234", "4711"}, {"Mail", "anna", "pw"}};

// The folder as a kill may leave it: two states, each once a generation, the store one of them.
void prepareTwoStates() {
    writeStore("Merkbox.mdb", kOne);
    store::Engine first{testKey()};
    store::openStoreAtStartup(first);
    writeStore("Merkbox.neu", kTwo);
    std::filesystem::rename("Merkbox.neu", "Merkbox.mdb");
}

bool isKnownState(const std::filesystem::path& file) {
    try {
        const auto entries = readEntries(file);
        return entries == kOne || entries == kTwo;
    } catch (const std::exception&) {
        return false;
    }
}

// One start, then a restore of the generation before the newest, which holds the other state.
void startAndRestore(const std::function<void(store::Engine&)>& prepare) {
    {
        auto engine = testEngine();
        prepare(*engine);
        store::openStoreAtStartup(*engine);
    }
    auto engine = testEngine();
    prepare(*engine);
    const auto generations = store::listGenerations("Merkbox.mdb");
    if (generations.size() >= 2) {
        engine->RestoreGeneration("Merkbox.mdb", generations[1].file);
    }
}

// Runs the body in a child and waits for it; true when it ended by _exit(0) or was killed.
int runChild(const std::function<void()>& body, std::chrono::microseconds killAfter) {
    const pid_t child = ::fork();
    if (child == 0) {
        try {
            body();
        } catch (const std::exception&) {
            ::_exit(3);
        }
        ::_exit(0);
    }
    if (killAfter.count() > 0) {
        std::this_thread::sleep_for(killAfter);
        ::kill(child, SIGKILL);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

void expectNothingLost(const std::string& when) {
    EXPECT_TRUE(isKnownState("Merkbox.mdb")) << when;
    const auto generations = store::listGenerations("Merkbox.mdb");
    ASSERT_FALSE(generations.empty()) << when;
    EXPECT_TRUE(
        isKnownState(std::filesystem::path(store::kBackupFolderName) / generations.front().file))
        << when << ": newest generation " << generations.front().file;
}

// A start and a restore in a child that ends as the restore begins the step, as a kill would.
int restoreEndingAt(store::RestoreStep step) {
    return runChild(
        [&] {
            startAndRestore([&](store::Engine& engine) {
                engine.setRestoreHook([&](store::RestoreStep now) {
                    if (now == step) {
                        ::_exit(0);
                    }
                });
            });
        },
        {});
}

class BackupKillTest : public TempWorkingDirTest {};

// The process ends at the moment each step of a start or a restore begins, as a kill would.
TEST_F(BackupKillTest, AnEndAtEveryStepLosesNothing) {
    const std::vector<store::CompactionStep> compactionSteps = {
        store::CompactionStep::KeepGeneration, store::CompactionStep::Rename,
        store::CompactionStep::FlushDirectory, store::CompactionStep::PruneGenerations};
    const std::vector<store::RestoreStep> restoreSteps = {store::RestoreStep::CopyGeneration,
                                                          store::RestoreStep::KeepCurrentStore,
                                                          store::RestoreStep::Rename};
    prepareTwoStates();
    for (const auto step : compactionSteps) {
        const int status = runChild(
            [&] {
                startAndRestore([&](store::Engine& engine) {
                    engine.setCompactionHook([&](store::CompactionStep now, const auto&) {
                        if (now == step) {
                            ::_exit(0);
                        }
                    });
                });
            },
            {});
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        expectNothingLost("compaction step " + std::to_string(static_cast<int>(step)));
    }
    for (const auto step : restoreSteps) {
        const int status = restoreEndingAt(step);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        expectNothingLost("restore step " + std::to_string(static_cast<int>(step)));
    }
    // Everything left behind is taken up by the next run.
    startAndRestore([](store::Engine&) {});
    expectNothingLost("the run after");
}

// Whether each state is the store's or a generation's.
void expectEveryStateKept(const std::string& when) {
    bool one = false;
    bool two = false;
    std::vector<std::filesystem::path> files = {"Merkbox.mdb"};
    for (const auto& generation : store::listGenerations("Merkbox.mdb")) {
        files.push_back(std::filesystem::path(store::kBackupFolderName) / generation.file);
    }
    for (const auto& file : files) {
        try {
            const auto entries = readEntries(file);
            one = one || entries == kOne;
            two = two || entries == kTwo;
        } catch (const std::exception&) {
            // A generation that does not open keeps no state.
        }
    }
    EXPECT_TRUE(one && two) << when;
}

// A restore ends where it leaves its copy beside the store; then starts are killed at random
// moments until one completes. Nothing is lost on the way, and the completed start leaves no
// copy behind.
TEST_F(BackupKillTest, StartsAfterACutOffRestoreLoseNothingAndLeaveNoCopy) {
    constexpr int kRestores = 12;
    const char* const restoredCopy = "Merkbox.mdb.wiederhergestellt";
    const std::vector<store::RestoreStep> cutOffAt = {store::RestoreStep::KeepCurrentStore,
                                                      store::RestoreStep::Rename};
    prepareTwoStates();
    std::mt19937 random(20261215);
    int startKills = 0;
    for (int restore = 0; restore < kRestores; ++restore) {
        const auto step = cutOffAt[static_cast<std::size_t>(restore) % cutOffAt.size()];
        const int status = restoreEndingAt(step);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        ASSERT_TRUE(std::filesystem::exists(restoredCopy)) << "restore " << restore;
        // Longer and longer until a start gets through.
        for (int start = 1;; ++start) {
            const auto after = std::chrono::microseconds(
                std::uniform_int_distribution<int>(100, 2000 * start)(random));
            const int started = runChild([] { store::openStoreAtStartup(*testEngine()); }, after);
            const std::string when =
                "restore " + std::to_string(restore) + ", start " + std::to_string(start);
            expectNothingLost(when);
            expectEveryStateKept(when);
            if (WIFEXITED(started)) {
                ASSERT_EQ(WEXITSTATUS(started), 0) << when;
                EXPECT_FALSE(std::filesystem::exists(restoredCopy)) << when;
                break;
            }
            ++startKills;
        }
        if (::testing::Test::HasFailure()) {
            return;
        }
    }
    EXPECT_GT(startKills, 0) << "no start was killed";
}

// Starts and restores in turn, killed at random moments; after every kill nothing is lost and
// the next run goes on.
TEST_F(BackupKillTest, RandomKillsDuringStartsAndRestoresLoseNothing) {
    constexpr int kKills = 60;
    prepareTwoStates();
    std::mt19937 random(20261214);
    int completedRuns = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        const auto after =
            std::chrono::microseconds(std::uniform_int_distribution<int>(200, 40000)(random));
        const int status = runChild(
            [] {
                for (;;) {
                    startAndRestore([](store::Engine&) {});
                }
            },
            after);
        ASSERT_TRUE(WIFSIGNALED(status)) << "a run failed after " << completedRuns << " kills";
        expectNothingLost("kill " + std::to_string(kill));
        if (::testing::Test::HasFailure()) {
            return;
        }
        ++completedRuns;
    }
    // Within the retention however many runs there were.
    EXPECT_LE(store::listGenerations("Merkbox.mdb").size(), 10u + 7u + 4u + 12u);
}

}  // namespace
}  // namespace merkbox::testing
