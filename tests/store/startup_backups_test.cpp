#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "store/backups.h"
#include "store/connection.h"
#include "store/database_key.h"
#include "store/engine.h"
#include "store/restore.h"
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
// A generation dated ahead of every clock the tests set.
const std::filesystem::path kAhead = "Merkbox-Sicherungen/Merkbox-20270123-120000.mdb";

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

    // Returns the engine of the start, as the program keeps it for the rest of its run.
    std::unique_ptr<store::Engine> startAt(local_seconds when,
                                           const store::CompactionHook& hook = {}) {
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
        return engine;
    }
};

// SQLCipher keeps a file's salt in its first 16 bytes.
std::string saltOf(const std::filesystem::path& file) {
    return fileBytes(file).substr(0, store::DatabaseKey::kSaltBytes);
}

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

// One derivation opens every file a run makes from the store, the next start's store included:
// the compacted copy, the generation the start keeps and the one a password change exports.
TEST_P(StartupBackupsTest, TheCompactedStoreAndItsGenerationsKeepTheStoresSalt) {
    const std::string salt = saltOf("Merkbox.mdb");
    ASSERT_EQ(salt.size(), store::DatabaseKey::kSaltBytes);
    auto engine = startAt(kMonday);
    EXPECT_EQ(engine->databaseKey().derivations(), 1);
    EXPECT_EQ(saltOf("Merkbox.mdb"), salt);
    EXPECT_EQ(saltOf("Merkbox-Sicherungen/Merkbox-20260105-090000.mdb"), salt);
    renameEntries("Neu");
    const auto exported = store::keepGeneration("Merkbox.mdb", engine->databaseKey(), kMonday + 1h);
    EXPECT_EQ(saltOf(exported), salt);
    EXPECT_EQ(readNames(exported), std::vector<FieldValue>{"Neu"});
    EXPECT_EQ(engine->databaseKey().derivations(), 1);
    renameEntries("Neuer");
    // This run ends before the next starts, as a running one would hold the store.
    engine.reset();
    EXPECT_EQ(startAt(kMonday + 2h)->databaseKey().derivations(), 1);
    EXPECT_EQ(saltOf("Merkbox.mdb"), salt);
    EXPECT_EQ(saltOf("Merkbox-Sicherungen/Merkbox-20260105-110000.mdb"), salt);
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

// A generation dated after the clock, as a clock set wrong once leaves it: an empty store of
// 23 January 2027, stale since. The starts compare the store with the newest generation made and
// prune after verifying it; the one dated ahead stays, beside the ten the rule keeps of one day.
TEST_P(StartupBackupsTest, AGenerationDatedAfterNowStopsNeitherTheContentCheckNorThePrune) {
    std::filesystem::create_directory("Merkbox-Sicherungen");
    writeStore(kAhead, {});
    for (int start = 0; start < 13; ++start) {
        renameEntries("Stand " + std::to_string(start));
        startAt(kMonday + std::chrono::hours{start});
        EXPECT_EQ(generationFiles().size(), std::min(start + 2, 10 + 1)) << start;
    }
    const auto kept = generationFiles();
    EXPECT_EQ(kept.front(), kAhead.filename().string());
    EXPECT_EQ(readNames("Merkbox-Sicherungen/Merkbox-20260105-210000.mdb"),
              std::vector<FieldValue>{"Stand 12"});
    // Starts without a change keep nothing again.
    startAt(kMonday + 13h);
    startAt(kMonday + 14h);
    EXPECT_EQ(generationFiles(), kept);
    EXPECT_EQ(readNames(kAhead), std::vector<FieldValue>{});
}

// The clock was set back since the last start: the store holds what the newest generation dated
// ahead holds. No start keeps it again, the prune verifies that generation, and an older one
// dated ahead goes like any the rule does not keep.
TEST_P(StartupBackupsTest, AStoreHeldByTheNewestGenerationDatedAfterNowIsNotKeptAgain) {
    std::filesystem::create_directory("Merkbox-Sicherungen");
    for (int hour = 0; hour < 12; ++hour) {
        writeStore(std::filesystem::path("Merkbox-Sicherungen") /
                       store::generationFileName(kMonday - 24h + std::chrono::hours{hour}),
                   {{"Alt " + std::to_string(hour), "1", "2"}});
    }
    const std::filesystem::path olderAhead = "Merkbox-Sicherungen/Merkbox-20270101-120000.mdb";
    writeStore(olderAhead, {{"Woanders", "1", "2"}});
    std::filesystem::copy_file("Merkbox.mdb", kAhead);
    startAt(kMonday);
    startAt(kMonday + 1h);
    auto expected = std::vector<std::string>{kAhead.filename().string()};
    for (int hour = 11; hour >= 2; --hour) {
        expected.push_back(store::generationFileName(kMonday - 24h + std::chrono::hours{hour}));
    }
    EXPECT_EQ(generationFiles(), expected);
    EXPECT_EQ(readNames(kAhead), std::vector<FieldValue>{"Bank"});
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
    EXPECT_FALSE(store::newestReadableGeneration("Merkbox.mdb", testKey(), kMonday).has_value());
}

// The way back a damaged store's message names: the newest generation made that opens, passes
// the quick check and holds entries. An empty one, or one dated after now, is named only where
// nothing before it in that order holds entries.
TEST_F(GenerationListTest, TheNewestReadableGenerationIsTheNewestMadeWithEntries) {
    writeStore("Merkbox.mdb", {{"Bank", "DE00 1234", "4711"}});
    std::filesystem::create_directory("Merkbox-Sicherungen");
    const std::filesystem::path folder = "Merkbox-Sicherungen";
    writeStore(folder / "Merkbox-20261201-083000.mdb",
               {{"Bank", "1", "2"}, {"Mail", "3", "4"}, {"Club", "5", "6"}});
    writeStore(folder / "Merkbox-20261202-083000.mdb", {});
    writeBytes(folder / "Merkbox-20261203-083000.mdb", std::string(4096, 'x'));
    writeStore(kAhead, {});
    const local_seconds now = local_days{2026y / 12 / 14} + 20h;
    const auto named = [&] {
        const auto generation = store::newestReadableGeneration("Merkbox.mdb", testKey(), now);
        return generation ? generation->file : std::string("(keine)");
    };
    EXPECT_EQ(named(), "Merkbox-20261201-083000.mdb");
    // Dated ahead, with entries: after every one made, before every empty one.
    std::filesystem::remove(kAhead);
    writeStore(kAhead, {{"Bank", "1", "2"}});
    std::filesystem::remove(folder / "Merkbox-20261201-083000.mdb");
    EXPECT_EQ(named(), kAhead.filename().string());
    // None with entries: the newest made that opens.
    std::filesystem::remove(kAhead);
    writeStore(kAhead, {});
    EXPECT_EQ(named(), "Merkbox-20261202-083000.mdb");
}

// A restore that fails once the store was found kept already, in the newest generation made,
// while one dated ahead lies beside it: the generation that held the store was not the
// restore's to remove.
TEST_F(GenerationListTest, AFailedRestoreKeepsTheGenerationThatHeldTheStore) {
    writeStore("Merkbox.mdb", {{"Bank", "DE00 1234", "4711"}});
    std::filesystem::create_directory("Merkbox-Sicherungen");
    const std::filesystem::path older = "Merkbox-Sicherungen/Merkbox-20260101-080000.mdb";
    writeStore(older, {{"Alt", "1", "2"}});
    std::filesystem::copy_file("Merkbox.mdb", "Merkbox-Sicherungen/Merkbox-20260104-080000.mdb");
    writeStore(kAhead, {});
    const auto before = folderContents(".");
    EXPECT_EQ(causeOf([&] {
                  store::restoreGeneration(
                      "Merkbox.mdb", older, testKey(), kMonday, store::PlacementCalls::system(),
                      [](store::RestoreStep step) {
                          if (step == store::RestoreStep::Rename) {
                              throw store::StoreError(store::StoreErrorCause::Io, "Merkbox.mdb",
                                                      "injected");
                          }
                      });
              }),
              store::StoreErrorCause::Io);
    EXPECT_EQ(folderContents("."), before);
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

// Generations an earlier version made, each with a salt of its own, once the start is done and
// the database password forgotten: each is compared, restored and pruned as before, or refused
// with its own cause; none is judged unreadable, duplicated or removed for want of the password.
class ForgottenPasswordBackupsTest : public TempWorkingDirTest {
  protected:
    void SetUp() override {
        TempWorkingDirTest::SetUp();
        writeStore("Merkbox.mdb", {{"Bank", "DE00 1234", "4711"}});
        std::filesystem::create_directory("Merkbox-Sicherungen");
    }

    // A copy of the store's records under a salt of its own, as an earlier version exported its
    // generations; the salt is fixed by the seed.
    static void copyWithItsOwnSalt(const std::filesystem::path& from,
                                   const std::filesystem::path& to, unsigned char seed) {
        store::DatabaseKey::Salt salt{};
        salt.fill(seed);
        // The connection opens files without creating them.
        writeBytes(to, "");
        const store::Connection source(from, testKey());
        const store::KeyText key = testKey().rawKey(salt);
        store::Statement attach = source.prepare("ATTACH DATABASE ?1 AS earlier KEY ?2");
        attach.bind(1, std::string_view(to.native()));
        attach.bind(2, key.view());
        attach.step();
        source.keepStoreFormat("earlier");
        source.execute("SELECT sqlcipher_export('earlier')");
        source.execute("DETACH DATABASE earlier");
        ASSERT_EQ(saltOf(to), std::string(salt.begin(), salt.end()));
    }

    static std::filesystem::path generation(const std::string& stamp) {
        return std::filesystem::path("Merkbox-Sicherungen") / ("Merkbox-" + stamp + ".mdb");
    }

    // The program's start: the store opened and compacted, its generations dealt with, then
    // the password forgotten.
    static std::unique_ptr<store::Engine> startAndForget(local_seconds when,
                                                         bool keepsGenerations) {
        auto engine = testEngine();
        engine->setClock([when] { return when; });
        engine->setKeepsGenerations(keepsGenerations);
        store::openStoreAtStartup(*engine);
        engine->forgetDatabasePassword();
        return engine;
    }
};

// The newest generation holds what the store holds: a password change must find it the same
// and keep no second one, whether or not the start compared the store with it.
TEST_F(ForgottenPasswordBackupsTest, TheNewestGenerationOfAnotherSaltIsStillComparedWith) {
    for (bool startComparedIt : {true, false}) {
        SCOPED_TRACE(startComparedIt ? "compared at start" : "start without a generation");
        std::filesystem::remove_all("Merkbox-Sicherungen");
        std::filesystem::create_directory("Merkbox-Sicherungen");
        const auto newest = generation("20260104-080000");
        copyWithItsOwnSalt("Merkbox.mdb", newest, 0x21);
        const auto engine = startAndForget(kMonday, startComparedIt);
        EXPECT_EQ(engine->databaseKey().derivations(), 2);
        EXPECT_EQ(store::keepGeneration("Merkbox.mdb", engine->databaseKey(), kMonday + 1h),
                  newest);
        EXPECT_EQ(generationFiles(), std::vector<std::string>{newest.filename().string()});
        EXPECT_EQ(engine->databaseKey().derivations(), 2);
    }
}

// Beside it one dated after now, of another salt again: the run keeps the keys of both
// generations the content check compares with, so a password change finds the store kept in
// either and keeps no second one.
TEST_F(ForgottenPasswordBackupsTest, TheKeysKeptAreThoseOfTheGenerationsComparedWith) {
    for (const bool storeAsAhead : {false, true}) {
        SCOPED_TRACE(storeAsAhead ? "the store as the one dated ahead" : "as the newest made");
        std::filesystem::remove_all("Merkbox-Sicherungen");
        std::filesystem::create_directory("Merkbox-Sicherungen");
        const auto newest = generation("20260104-080000");
        const auto ahead = generation("20270123-120000");
        executeSql("Merkbox.mdb", "UPDATE Haupt SET name = 'Gestern'");
        copyWithItsOwnSalt("Merkbox.mdb", newest, 0x21);
        executeSql("Merkbox.mdb", "UPDATE Haupt SET name = 'Morgen'");
        copyWithItsOwnSalt("Merkbox.mdb", ahead, 0x22);
        executeSql("Merkbox.mdb", std::string("UPDATE Haupt SET name = '") +
                                      (storeAsAhead ? "Morgen" : "Gestern") + "'");
        const auto engine = startAndForget(kMonday, false);
        EXPECT_EQ(store::keepGeneration("Merkbox.mdb", engine->databaseKey(), kMonday + 1h),
                  storeAsAhead ? ahead : newest);
        EXPECT_EQ(generationFiles().size(), 2u);
    }
}

// An older generation the start did not meet is refused by this run, and so is a store whose
// salt it does not know, without a change to any file: neither is taken for one that does not
// open. The next run, which `merkbox --restore` is, restores it.
TEST_F(ForgottenPasswordBackupsTest, AnOlderGenerationOfAnotherSaltIsRestoredByTheNextRun) {
    executeSql("Merkbox.mdb", "UPDATE Haupt SET name = 'Alt'");
    const auto older = generation("20260101-080000");
    copyWithItsOwnSalt("Merkbox.mdb", older, 0x42);
    executeSql("Merkbox.mdb", "UPDATE Haupt SET name = 'Bank'");
    const auto newest = generation("20260102-080000");
    copyWithItsOwnSalt("Merkbox.mdb", newest, 0x43);
    auto engine = startAndForget(kMonday, true);
    ASSERT_EQ(generationFiles().size(), 2u) << "the start found the store kept already";
    const auto before = folderContents(".");
    const auto now = kMonday + 1h;
    EXPECT_EQ(causeOf([&] { store::checkGeneration(older, engine->databaseKey()); }),
              store::StoreErrorCause::KeyForgotten);
    EXPECT_EQ(causeOf([&] {
                  store::restoreGeneration("Merkbox.mdb", older, engine->databaseKey(), now,
                                           store::PlacementCalls::system());
              }),
              store::StoreErrorCause::KeyForgotten);
    // A key that met the older generation but neither the store nor the newest generation.
    store::DatabaseKey olderOnly = testKey();
    olderOnly.deriveFor(older);
    olderOnly.forgetPassword();
    EXPECT_EQ(causeOf([&] {
                  store::restoreGeneration("Merkbox.mdb", older, olderOnly, now,
                                           store::PlacementCalls::system());
              }),
              store::StoreErrorCause::KeyForgotten);
    EXPECT_EQ(causeOf([&] { store::newestReadableGeneration("Merkbox.mdb", olderOnly, now); }),
              store::StoreErrorCause::KeyForgotten);
    EXPECT_EQ(folderContents("."), before);

    engine.reset();
    auto nextRun = testEngine();
    nextRun->setClock([now] { return now; });
    nextRun->RestoreGeneration("Merkbox.mdb", older.filename().string());
    EXPECT_EQ(readEntries("Merkbox.mdb"), (std::vector<Entry>{{"Alt", "DE00 1234", "4711"}}));
    EXPECT_EQ(readNames(newest), std::vector<FieldValue>{"Bank"});
}

// Pruning after a password change first checks the newest generation against the store. One
// this run cannot open (made meanwhile under another salt, by an earlier version beside it)
// stops the prune: nothing is removed, and the next start prunes as the retention says.
TEST_F(ForgottenPasswordBackupsTest, NothingIsPrunedWhenTheNewestGenerationCannotBeChecked) {
    const auto engine = startAndForget(kMonday, true);
    const auto oldest = generation("20260105-090000");
    ASSERT_EQ(generationFiles(), std::vector<std::string>{oldest.filename().string()});
    // Eleven more within the hour: the two oldest of the twelve are beyond the retention.
    for (int minute = 1; minute <= 10; ++minute) {
        const std::string stamp =
            "20260105-09" + std::string(minute < 10 ? "0" : "") + std::to_string(minute) + "00";
        std::filesystem::copy_file(oldest, generation(stamp));
    }
    const auto newest = generation("20260105-091100");
    copyWithItsOwnSalt("Merkbox.mdb", newest, 0x63);
    const auto before = folderContents(".");
    EXPECT_THROW(store::pruneGenerations("Merkbox.mdb", engine->databaseKey(), kMonday + 1h),
                 store::StoreError);
    EXPECT_EQ(folderContents("."), before);

    EXPECT_EQ(store::pruneGenerations("Merkbox.mdb", testKey(), kMonday + 1h), 2u);
    EXPECT_EQ(generationFiles().size(), 10u);
    EXPECT_EQ(generationFiles().front(), newest.filename().string());
}

}  // namespace
}  // namespace merkbox::testing
