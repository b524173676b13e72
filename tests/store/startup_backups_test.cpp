#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "store/backups.h"
#include "store/engine.h"
#include "store/startup.h"
#include "store/store_error.h"
#include "support/store_fixture.h"
#include "support/temp_working_dir.h"
#include "support/unprivileged.h"

// The generations a start makes of the store it compacts, and the retention that keeps their
// number within bounds, on a clock the tests set.

namespace merkbox::testing {
namespace {

using namespace std::chrono_literals;
using std::chrono::local_days;
using std::chrono::local_seconds;

const local_seconds kMonday = local_days{2026y / 1 / 5} + 9h;

struct stat statusOfFile(const std::filesystem::path& file) {
    struct stat status {};
    EXPECT_EQ(::stat(file.c_str(), &status), 0) << file;
    return status;
}

std::filesystem::path generationPath(const store::GenerationName& generation) {
    return std::filesystem::path(store::kBackupFolderName) / generation.file;
}

std::vector<std::string> generationFiles() {
    std::vector<std::string> files;
    for (const auto& generation : store::listGenerations("Merkbox.mdb")) {
        files.push_back(generation.file);
    }
    return files;
}

void renameEntries(const std::string& name) {
    executeSql("Merkbox.mdb", "UPDATE Haupt SET name = '" + name + "'");
}

class StartupBackupsTest : public TempWorkingDirTest, public ::testing::WithParamInterface<bool> {
  protected:
    void SetUp() override {
        TempWorkingDirTest::SetUp();
        writeStore("Merkbox.mdb", {{"Bank", "DE00 1234", "4711"}});
    }

    bool links() const { return GetParam(); }

    void startAt(local_seconds when, const store::CompactionHook& hook = {}) {
        auto engine = testEngine();
        engine->setClock([when] { return when; });
        store::PlacementCalls calls = store::PlacementCalls::system();
        if (!links()) {
            calls.link = [](const char*, const char*) {
                errno = EPERM;
                return -1;
            };
        }
        engine->setPlacementCalls(calls);
        engine->setCompactionHook(hook);
        store::openStoreAtStartup(*engine);
    }
};

TEST_P(StartupBackupsTest, EveryStartKeepsTheStoreAsItWasAndAnUnchangedStoreOnce) {
    const ino_t first = statusOfFile("Merkbox.mdb").st_ino;
    startAt(kMonday);
    ASSERT_EQ(generationFiles(), std::vector<std::string>{"Merkbox-20260105-090000.mdb"});
    const auto generation =
        std::filesystem::path("Merkbox-Sicherungen/Merkbox-20260105-090000.mdb");
    // Linked, the generation is the file the start found; the store is the compacted copy.
    EXPECT_EQ(statusOfFile(generation).st_ino == first, links());
    EXPECT_NE(statusOfFile("Merkbox.mdb").st_ino, statusOfFile(generation).st_ino);
    EXPECT_EQ(statusOfFile(generation).st_nlink, 1u);
    EXPECT_EQ(statusOfFile("Merkbox-Sicherungen").st_mode & 07777, 0700u);
    EXPECT_EQ(statusOfFile(generation).st_mode & 07777, 0600u);

    startAt(kMonday + 1h);
    EXPECT_EQ(generationFiles().size(), 1u) << "an unchanged store was kept twice";

    renameEntries("Neu");
    startAt(kMonday + 2h);
    ASSERT_EQ(generationFiles(), (std::vector<std::string>{"Merkbox-20260105-110000.mdb",
                                                           "Merkbox-20260105-090000.mdb"}));
    EXPECT_EQ(readNames("Merkbox-Sicherungen/Merkbox-20260105-090000.mdb"),
              std::vector<FieldValue>{"Bank"});
    EXPECT_EQ(readNames("Merkbox-Sicherungen/Merkbox-20260105-110000.mdb"),
              std::vector<FieldValue>{"Neu"});
    EXPECT_EQ(readEntries("Merkbox.mdb"), (std::vector<Entry>{{"Neu", "DE00 1234", "4711"}}));
    EXPECT_EQ(filesIn("."), std::vector<std::string>{"Merkbox.mdb"});
}

// Sixty days of one start a day, each after a change: the folder keeps the newest ten and the
// newest of each recent day, week and month, and each of them holds the state it was made of.
TEST_P(StartupBackupsTest, DailyStartsStayWithinTheRetention) {
    constexpr int kDays = 60;
    const local_seconds firstDay = local_days{2026y / 1 / 1} + 8h;
    for (int day = 1; day <= kDays; ++day) {
        renameEntries("Tag " + std::to_string(day));
        startAt(firstDay + std::chrono::days{day - 1});
    }
    const auto kept = store::listGenerations("Merkbox.mdb");
    EXPECT_LE(kept.size(), 10u + 7u + 4u + 12u);
    ASSERT_GE(kept.size(), 10u);
    for (const auto& generation : kept) {
        const int day = static_cast<int>((std::chrono::floor<std::chrono::days>(generation.made) -
                                          std::chrono::floor<std::chrono::days>(firstDay))
                                             .count()) +
                        1;
        EXPECT_EQ(readNames(generationPath(generation)),
                  std::vector<FieldValue>{"Tag " + std::to_string(day)})
            << generation.file;
    }
    for (std::size_t newest = 0; newest < 10; ++newest) {
        EXPECT_EQ(readNames(generationPath(kept[newest])),
                  std::vector<FieldValue>{"Tag " + std::to_string(kDays - newest)});
    }
    // The newest of January, the last month but one, is its 31st.
    EXPECT_EQ(kept.back().file, "Merkbox-20260131-080000.mdb");
    EXPECT_EQ(filesIn("."), std::vector<std::string>{"Merkbox.mdb"});
}

// A store that belongs to another user, as root may start on it: its generations and their
// folder are that user's too, and no wider open than the store.
TEST_P(StartupBackupsTest, GenerationsTakeTheStoresOwnerAndNoWiderPermissions) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can give a file to another user";
    }
    ASSERT_EQ(::chown("Merkbox.mdb", unprivilegedUser(), unprivilegedGroup()), 0);
    ASSERT_EQ(::chmod("Merkbox.mdb", 0640), 0);
    startAt(kMonday);
    renameEntries("Neu");
    startAt(kMonday + 1h);
    const auto folder = statusOfFile("Merkbox-Sicherungen");
    EXPECT_EQ(folder.st_uid, unprivilegedUser());
    EXPECT_EQ(folder.st_gid, unprivilegedGroup());
    EXPECT_EQ(folder.st_mode & 07777, 0700u);
    const auto generations = store::listGenerations("Merkbox.mdb");
    ASSERT_EQ(generations.size(), 2u);
    for (const auto& generation : generations) {
        const auto status = statusOfFile(generationPath(generation));
        EXPECT_EQ(status.st_uid, unprivilegedUser()) << generation.file;
        EXPECT_EQ(status.st_gid, unprivilegedGroup()) << generation.file;
        EXPECT_EQ(status.st_mode & 07777 & ~0640u, 0u) << generation.file;
    }
}

TEST_P(StartupBackupsTest, NoGenerationWhileAnotherMerkboxHasTheStore) {
    store::Engine other{testKey()};
    store::Database open = other.OpenDatabase("Merkbox.mdb");
    const ino_t before = statusOfFile("Merkbox.mdb").st_ino;
    startAt(kMonday);
    EXPECT_EQ(statusOfFile("Merkbox.mdb").st_ino, before);
    EXPECT_FALSE(std::filesystem::exists("Merkbox-Sicherungen"));
}

// The start goes on without one: the compacted copy holds the same content.
TEST_P(StartupBackupsTest, AGenerationThatCannotBeMadeLeavesTheStartToGoOn) {
    writeBytes("Merkbox-Sicherungen", "kein Ordner");
    const ino_t before = statusOfFile("Merkbox.mdb").st_ino;
    startAt(kMonday);
    EXPECT_NE(statusOfFile("Merkbox.mdb").st_ino, before);
    EXPECT_EQ(fileBytes("Merkbox-Sicherungen"), "kein Ordner");
    EXPECT_EQ(readNames("Merkbox.mdb"), std::vector<FieldValue>{"Bank"});
}

TEST_P(StartupBackupsTest, AFailedRenameLeavesNoGenerationTiedToTheStore) {
    const std::string before = fileBytes("Merkbox.mdb");
    startAt(kMonday, [](store::CompactionStep step, const std::filesystem::path& copy) {
        if (step == store::CompactionStep::Rename) {
            throw store::StoreError(store::StoreErrorCause::Io, copy, "injected");
        }
    });
    EXPECT_TRUE(fileBytes("Merkbox.mdb") == before);
    EXPECT_EQ(statusOfFile("Merkbox.mdb").st_nlink, 1u);
    // A copy is a file of its own and may stay; a link goes with the rename that failed.
    if (links()) {
        EXPECT_TRUE(generationFiles().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(FileSystems, StartupBackupsTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& system) {
                             return std::string(system.param ? "WithLinks" : "WithoutLinks");
                         });

// A start killed between linking the generation and the rename leaves the store with a second
// name in the backup folder; the next start still compacts it, and the generation keeps it.
// Links in the backup folder's place, or under a generation's name, lead elsewhere: they are no
// generation of this store, so none is listed, compared, pruned or offered.
class GenerationListTest : public TempWorkingDirTest {};

TEST_F(GenerationListTest, LinksAreNoGenerations) {
    writeStore("Merkbox.mdb", {{"Bank", "DE00 1234", "4711"}});
    std::filesystem::create_directory("elsewhere");
    std::filesystem::copy_file("Merkbox.mdb", "elsewhere/Merkbox-20260105-090000.mdb");
    std::filesystem::create_directory_symlink("elsewhere", "Merkbox-Sicherungen");
    EXPECT_TRUE(store::listGenerations("Merkbox.mdb").empty());

    std::filesystem::remove("Merkbox-Sicherungen");
    std::filesystem::create_directory("Merkbox-Sicherungen");
    std::filesystem::create_symlink("../elsewhere/Merkbox-20260105-090000.mdb",
                                    "Merkbox-Sicherungen/Merkbox-20260106-090000.mdb");
    EXPECT_TRUE(store::listGenerations("Merkbox.mdb").empty());
    EXPECT_FALSE(store::newestReadableGeneration("Merkbox.mdb", testKey()).has_value());
}

class StartupAfterAKillTest : public TempWorkingDirTest {};

TEST_F(StartupAfterAKillTest, AStoreLinkedAsItsOwnGenerationIsCompacted) {
    writeStore("Merkbox.mdb", {{"Bank", "DE00 1234", "4711"}});
    std::filesystem::create_directory("Merkbox-Sicherungen");
    const std::filesystem::path linked = "Merkbox-Sicherungen/Merkbox-20260105-090000.mdb";
    ASSERT_EQ(::link("Merkbox.mdb", linked.c_str()), 0);
    const ino_t before = statusOfFile("Merkbox.mdb").st_ino;
    auto engine = testEngine();
    engine->setClock([] { return kMonday + 1min; });
    store::openStoreAtStartup(*engine);
    EXPECT_NE(statusOfFile("Merkbox.mdb").st_ino, before);
    EXPECT_EQ(statusOfFile(linked).st_ino, before);
    EXPECT_EQ(statusOfFile(linked).st_nlink, 1u);
    EXPECT_EQ(generationFiles(), std::vector<std::string>{linked.filename().string()});
    EXPECT_EQ(readNames(linked), std::vector<FieldValue>{"Bank"});
}

}  // namespace
}  // namespace merkbox::testing
