#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "store/backups.h"
#include "store/engine.h"
#include "store/startup.h"
#include "support/case_name.h"
#include "support/command_run.h"
#include "support/store_fixture.h"
#include "support/temp_working_dir.h"

// A restore cut off after writing its copy and before renaming it leaves the copy beside the
// store. The next start, restore or import takes it up: a copy of what the store or a generation
// holds goes, one that holds something kept nowhere else becomes a generation first.

namespace merkbox::testing {
namespace {

using namespace std::chrono_literals;
using std::chrono::local_days;
using std::chrono::local_seconds;

const char* const kLeftover = "Merkbox.mdb.wiederhergestellt";
const Entry kBankRow{"Bank", "DE00 1234", "4711"};
const Entry kMailRow{"Mail", "anna", "pw"};
const local_seconds kFirst = local_days{2026y / 12 / 1} + 8h + 30min;

void startAt(local_seconds when) {
    auto engine = testEngine();
    engine->setClock([when] { return when; });
    store::openStoreAtStartup(*engine);
}

std::set<std::string> generationNames() {
    std::set<std::string> names;
    for (const auto& generation : store::listGenerations("Merkbox.mdb")) {
        names.insert(generation.file);
    }
    return names;
}

std::filesystem::path inBackupFolder(const std::string& generation) {
    return std::filesystem::path(store::kBackupFolderName) / generation;
}

// Two starts a day apart: the generations hold {Bank} and {Bank, Mail}, the store the latter.
std::string twoStarts() {
    writeStore("Merkbox.mdb", {kBankRow});
    startAt(kFirst);
    writeStore("Merkbox.neu", {kBankRow, kMailRow});
    std::filesystem::rename("Merkbox.neu", "Merkbox.mdb");
    startAt(kFirst + 24h);
    return store::listGenerations("Merkbox.mdb").back().file;
}

struct LeftoverCase {
    std::string name;
    // Writes the leftover, given the oldest generation.
    std::function<void(const std::string& oldest)> make;
    bool keptAsGeneration;
};

void PrintTo(const LeftoverCase& leftover, std::ostream* out) {
    *out << leftover.name;
}

const std::vector<LeftoverCase> kLeftovers = {
    {"CopyOfAGeneration",
     [](const std::string& oldest) {
         std::filesystem::copy_file(inBackupFolder(oldest), kLeftover);
     },
     false},
    {"HalfACopy",
     [](const std::string& oldest) {
         const std::string bytes = fileBytes(inBackupFolder(oldest));
         writeBytes(kLeftover, bytes.substr(0, bytes.size() / 2));
     },
     false},
    {"CopyOfTheStore",
     [](const std::string&) { std::filesystem::copy_file("Merkbox.mdb", kLeftover); }, false},
    // The generation it was copied from is gone since, pruned or removed by hand.
    {"TheOnlyCopy",
     [](const std::string&) {
         writeStore(kLeftover, {{"Alt", "1", "2"}});
     },
     true},
};

struct NextRun {
    std::string name;
    std::function<void(const std::string& oldest)> run;
};

void PrintTo(const NextRun& next, std::ostream* out) {
    *out << next.name;
}

const std::vector<NextRun> kNextRuns = {
    {"Start", [](const std::string&) { startAt(kFirst + 48h); }},
    {"Restore",
     [](const std::string& oldest) {
         EXPECT_EQ(runCommand({"--restore", oldest}).code, 0);
     }},
    {"Import",
     [](const std::string&) {
         writeBytes("daten.csv", "name,url,username,password\nPost,,otto,pw\n");
         CommandRun run;
         run.passwords = {std::string(kMasterPassword)};
         const CommandOutcome imported = runCommand({"--import", "daten.csv"}, run);
         EXPECT_EQ(imported.code, 0) << imported.err;
     }},
};

std::string leftoverCaseName(
    const ::testing::TestParamInfo<std::tuple<LeftoverCase, NextRun>>& leftoverCase) {
    return std::get<0>(leftoverCase.param).name + "At" + std::get<1>(leftoverCase.param).name;
}

class RestoreLeftoverTest
    : public TempWorkingDirTest,
      public ::testing::WithParamInterface<std::tuple<LeftoverCase, NextRun>> {};

TEST_P(RestoreLeftoverTest, IsTakenUpByTheNextRun) {
    const auto& [leftover, next] = GetParam();
    const std::string oldest = twoStarts();
    leftover.make(oldest);
    const std::string bytes = fileBytes(kLeftover);
    const std::set<std::string> before = generationNames();
    next.run(oldest);
    EXPECT_FALSE(std::filesystem::exists(kLeftover));
    std::vector<std::string> holdingIt;
    for (const auto& generation : generationNames()) {
        if (!before.contains(generation) && fileBytes(inBackupFolder(generation)) == bytes) {
            holdingIt.push_back(generation);
        }
    }
    EXPECT_EQ(holdingIt.size(), leftover.keptAsGeneration ? 1u : 0u);
    if (leftover.keptAsGeneration && holdingIt.size() == 1) {
        EXPECT_EQ(readEntries(inBackupFolder(holdingIt.front())),
                  (std::vector<Entry>{{"Alt", "1", "2"}}));
    }
    EXPECT_EQ(filesIn(".").size(), next.name == "Import" ? 2u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, RestoreLeftoverTest,
                         ::testing::Combine(::testing::ValuesIn(kLeftovers),
                                            ::testing::ValuesIn(kNextRuns)),
                         leftoverCaseName);

// Only a run that holds the folder takes the copy up: while another Merkbox has the store open,
// a start leaves it, and the next start after that one ends removes it.
class RestoreLeftoverBesideAnotherTest : public TempWorkingDirTest {};

TEST_F(RestoreLeftoverBesideAnotherTest, StaysUntilAStartHasTheFolderToItself) {
    const std::string oldest = twoStarts();
    std::filesystem::copy_file(inBackupFolder(oldest), kLeftover);
    {
        store::Engine other{testKey()};
        const store::Database open = other.OpenDatabase("Merkbox.mdb");
        startAt(kFirst + 48h);
        EXPECT_TRUE(std::filesystem::exists(kLeftover));
    }
    startAt(kFirst + 49h);
    EXPECT_FALSE(std::filesystem::exists(kLeftover));
}

}  // namespace
}  // namespace merkbox::testing
