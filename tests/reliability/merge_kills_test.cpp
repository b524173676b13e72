#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "session/session.h"
#include "store/backups.h"
#include "support/merge_fixture.h"
#include "support/store_fixture.h"
#include "support/temp_working_dir.h"

// A start that merges a sync tool's conflict copy, killed at random moments: the store always
// holds its own state or the merged one, the copy stays byte for byte in the folder or in the
// backup folder, and the start that gets through leaves the merged store and the copy moved.

namespace merkbox::testing {
namespace {

const char* const kConflictCopy = "Merkbox.sync-conflict-20261214-153000-ABCDEF7.mdb";
const std::vector<Entry> kOwnState = {{"Bank", "DE01", "1111"}, {"Mail", "anna", "hier"}};
const std::vector<Entry> kMergedState = {
    {"Bank", "DE01", "2222"}, {"Mail", "anna", "hier"}, {"Neu", "n", "3"}};

// The store and its conflict copy, each changed on its own computer; returns the copy's bytes.
std::string prepareStoreAndCopy() {
    writeStore("Merkbox.mdb", {{"Bank", "DE01", "1111"}, {"Mail", "anna", "pw"}});
    std::filesystem::copy_file("Merkbox.mdb", kConflictCopy);
    {
        EditedStore theirs(kConflictCopy);
        theirs.change("Bank", {"Bank", "DE01", "2222"});
        theirs.add({"Neu", "n", "3"});
    }
    EditedStore ours("Merkbox.mdb");
    ours.change("Mail", {"Mail", "anna", "hier"});
    return fileBytes(kConflictCopy);
}

// A start as the windows make it, up to the merge of the conflict copies.
void startAndMerge() {
    session::Session session(testEngine());
    session.vault().setCostForTests(kTestCost);
    session.open();
    if (!session.unlock(session.storedPasswordRecord(), kMasterPassword)) {
        ::_exit(4);
    }
    session.settleUnlock(kMasterPassword);
    session.mergeConflictCopies(kMasterPassword);
}

int runKilledAfter(std::chrono::microseconds after) {
    const pid_t child = ::fork();
    if (child == 0) {
        try {
            startAndMerge();
        } catch (const std::exception&) {
            ::_exit(3);
        }
        ::_exit(0);
    }
    std::this_thread::sleep_for(after);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

std::vector<Entry> sorted(std::vector<Entry> entries) {
    std::sort(entries.begin(), entries.end(), [](const Entry& one, const Entry& other) {
        return std::tie(one.name, one.account, one.pin) <
               std::tie(other.name, other.account, other.pin);
    });
    return entries;
}

class MergeKillTest : public TempWorkingDirTest {};

TEST_F(MergeKillTest, KillsAtRandomMomentsLoseNeitherTheStoreNorTheCopy) {
    constexpr int kRounds = 12;
    std::mt19937 random(20261214);
    const std::filesystem::path moved =
        std::filesystem::path(store::kBackupFolderName) / kConflictCopy;
    int kills = 0;
    for (int round = 0; round < kRounds; ++round) {
        std::filesystem::remove_all(store::kBackupFolderName);
        std::filesystem::remove("Merkbox.mdb");
        std::filesystem::remove(kConflictCopy);
        const std::string copyBytes = prepareStoreAndCopy();
        // Longer and longer until a start gets through.
        for (int start = 1;; ++start) {
            const auto after = std::chrono::microseconds(
                std::uniform_int_distribution<int>(200, 4000 * start)(random));
            const int status = runKilledAfter(after);
            const std::string when =
                "round " + std::to_string(round) + ", start " + std::to_string(start);
            const std::vector<Entry> entries = sortedEntries("Merkbox.mdb");
            EXPECT_TRUE(entries == sorted(kOwnState) || entries == sorted(kMergedState)) << when;
            const bool inFolder = std::filesystem::exists(kConflictCopy);
            ASSERT_TRUE(inFolder != std::filesystem::exists(moved)) << when;
            EXPECT_TRUE(fileBytes(inFolder ? std::filesystem::path(kConflictCopy) : moved) ==
                        copyBytes)
                << when;
            if (WIFEXITED(status)) {
                ASSERT_EQ(WEXITSTATUS(status), 0) << when;
                EXPECT_EQ(entries, sorted(kMergedState)) << when;
                EXPECT_FALSE(inFolder) << when;
                break;
            }
            ++kills;
        }
        if (::testing::Test::HasFailure()) {
            return;
        }
    }
    RecordProperty("kills", kills);
}

}  // namespace
}  // namespace merkbox::testing
