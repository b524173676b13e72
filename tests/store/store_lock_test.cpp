/*
 * Checks that a store one Merkbox instance or process has open is never compacted or replaced by
 * another, and that writes reach the one file both share. Each test starts from a two-entry store
 * written by the fixture, opens it through a first engine, and then runs startup or compaction
 * through a second engine or a forked process. The compaction hook, the file's bytes and its inode
 * show that no copy was written and the file stayed in place. The last writes are then read back
 * to prove that neither side lost the other's entries.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "store/engine.h"
#include "store/record_source.h"
#include "store/startup.h"
#include "support/store_fixture.h"
#include "support/temp_working_dir.h"

namespace merkbox::testing {
namespace {

using store::CompactionStep;
using store::StoreErrorCause;

// Seed entries of every store here; the write tests expect these two first, then the new entries
// in the order they were added.
const std::vector<Entry> kLockedEntries = {{"Bank", "1", "2"}, {"Mail", "3", "4"}};

// The base fixture's SetUp runs before writeStore, so each test starts with Merkbox.mdb holding
// kLockedEntries.
class StoreLockTest : public TempWorkingDirTest {
  protected:
    void SetUp() override {
        TempWorkingDirTest::SetUp();
        writeStore("Merkbox.mdb", kLockedEntries);
    }
};

// Starts Merkbox's store steps as a second program would, while the first has the store open.
TEST_F(StoreLockTest, SecondInstanceNeverReplacesAStoreInUse) {
    // The first instance opens the store and refreshes a record source, so it keeps the store open
    // while the second instance starts.
    store::Engine first{testKey()};
    store::Database open = store::openStoreAtStartup(first);
    store::RecordSource firstEntries(first, "Merkbox.mdb", "Haupt");
    firstEntries.Refresh();
    const std::string before = fileBytes("Merkbox.mdb");

    store::Engine second{testKey()};
    bool copyWritten = false;
    // Ends up true if the second startup reached the WriteCopy step even once, since the `||`
    // keeps an earlier true.
    second.setCompactionHook([&](CompactionStep step, const std::filesystem::path&) {
        copyWritten = copyWritten || step == CompactionStep::WriteCopy;
    });
    store::Database secondOpen = store::openStoreAtStartup(second);
    EXPECT_FALSE(copyWritten);
    EXPECT_EQ(fileBytes("Merkbox.mdb"), before);

    // Both go on writing to the one store, and neither loses the other's entries.
    for (store::Engine* engine : {&first, &second}) {
        // Both vaults are unlocked with the verifier read from the store's password record,
        // because only unlocked engines may add entries.
        ASSERT_TRUE(engine->vault().unlock(*readPassword("Merkbox.mdb"), kMasterPassword));
    }
    store::RecordSource secondEntries(second, "Merkbox.mdb", "Haupt");
    secondEntries.Refresh();
    // The second instance adds first, so the expected list puts "Zweiter" before "Erster"; the
    // unset fields read back as nullopt.
    secondEntries.Recordset().AddNew();
    secondEntries.Recordset().Fields(0).SetValue("Zweiter");
    secondEntries.Recordset().Update();
    firstEntries.Recordset().AddNew();
    firstEntries.Recordset().Fields(0).SetValue("Erster");
    firstEntries.Recordset().Update();
    std::vector<Entry> expected = kLockedEntries;
    expected.push_back({"Zweiter", std::nullopt, std::nullopt});
    expected.push_back({"Erster", std::nullopt, std::nullopt});
    EXPECT_EQ(readEntries("Merkbox.mdb"), expected);
}

// The child holds the store open through OpenDatabase, not startup, so it never compacts the store
// itself.
TEST_F(StoreLockTest, StoreHeldByAnotherProcessIsNotCompacted) {
    // The pipe ready tells the parent the child has the store open; the pipe release keeps the
    // child waiting until the parent is done.
    int ready[2];
    int release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child sends 'x' if opening throws, so the parent's check on 'r' fails instead of
        // waiting forever.
        char signal = 'x';
        try {
            store::Engine engine{testKey()};
            store::Database database = engine.OpenDatabase("Merkbox.mdb");
            signal = 'r';
            (void)!::write(ready[1], &signal, 1);
            (void)!::read(release[0], &signal, 1);
        } catch (...) {
            (void)!::write(ready[1], &signal, 1);
        }
        ::_exit(0);
    }
    char signal = 0;
    ASSERT_EQ(::read(ready[0], &signal, 1), 1);
    ASSERT_EQ(signal, 'r');
    const std::string before = fileBytes("Merkbox.mdb");
    {
        store::Engine engine{testKey()};
        // While the child holds the store, compaction must throw InUse and leave neither changed
        // bytes nor an XMerkbox.mdb copy behind.
        EXPECT_EQ(causeOf([&] { engine.CompactDatabase("Merkbox.mdb", "XMerkbox.mdb"); }),
                  StoreErrorCause::InUse);
        EXPECT_EQ(fileBytes("Merkbox.mdb"), before);
        EXPECT_EQ(filesIn("."), std::vector<std::string>{"Merkbox.mdb"});
    }
    (void)!::write(release[1], &signal, 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Once the other process has ended, compaction runs again.
    store::Engine engine{testKey()};
    // After waitpid the child has exited, so the same compaction now succeeds and keeps both
    // entries.
    engine.CompactDatabase("Merkbox.mdb", "XMerkbox.mdb");
    EXPECT_EQ(readEntries("Merkbox.mdb"), kLockedEntries);
}

TEST_F(StoreLockTest, WritesToAStoreReplacedBehindTheProgramAreRefused) {
    store::Engine engine{testKey()};
    store::Database database = engine.OpenDatabase("Merkbox.mdb");
    store::RecordSource entries(engine, "Merkbox.mdb", "Haupt");
    entries.Refresh();
    writeStore("Other.mdb", {{"Fremd", "5", "6"}});
    // The rename puts a different file under the name the engine already has open.
    std::filesystem::rename("Other.mdb", "Merkbox.mdb");
    store::RecordSet& records = entries.Recordset();
    records.Edit();
    records.Fields(0).SetValue("Geändert");
    // Both Update and Delete must throw Replaced, and the foreign store keeps only its own entry.
    EXPECT_EQ(causeOf([&] { records.Update(); }), StoreErrorCause::Replaced);
    EXPECT_EQ(causeOf([&] { records.Delete(); }), StoreErrorCause::Replaced);
    EXPECT_EQ(readEntries("Merkbox.mdb"), (std::vector<Entry>{{"Fremd", "5", "6"}}));
}

// Returns 0 when stat fails, so a missing name never matches the inode of a real file.
ino_t inodeOf(const std::filesystem::path& file) {
    struct stat status {};
    return ::stat(file.c_str(), &status) == 0 ? status.st_ino : 0;
}

// The same file reached from two folders, through a symbolic or a hard link: a Merkbox started
// in either never replaces the file the other has open or splits the names apart.
class LinkedStoreLockTest : public TempWorkingDirTest, public ::testing::WithParamInterface<bool> {
  protected:
    void SetUp() override {
        TempWorkingDirTest::SetUp();
        std::filesystem::create_directories("A");
        std::filesystem::create_directories("B");
        writeStore("B/Merkbox.mdb", kLockedEntries);
        if (GetParam()) {
            // The symbolic link's target is relative to folder A, so it resolves to B/Merkbox.mdb.
            std::filesystem::create_symlink("../B/Merkbox.mdb", "A/Merkbox.mdb");
        } else {
            std::filesystem::create_hard_link("B/Merkbox.mdb", "A/Merkbox.mdb");
        }
    }
};

TEST_P(LinkedStoreLockTest, InstanceInTheOtherFolderLeavesTheFileInPlace) {
    // The two engines are built with the folder names "A" and "B", and each reaches the same file
    // through a different name.
    store::Engine first{testKey(), "A"};
    first.setLockWait(std::chrono::milliseconds(200));
    store::Database open = store::openStoreAtStartup(first);
    const ino_t inode = inodeOf("B/Merkbox.mdb");
    const std::string before = fileBytes("B/Merkbox.mdb");

    store::Engine second{testKey(), "B"};
    second.setLockWait(std::chrono::milliseconds(200));
    bool copyWritten = false;
    second.setCompactionHook([&](CompactionStep step, const std::filesystem::path&) {
        copyWritten = copyWritten || step == CompactionStep::WriteCopy;
    });
    store::Database secondOpen = store::openStoreAtStartup(second);
    EXPECT_FALSE(copyWritten);
    // An unchanged inode under both names shows the file was neither replaced nor split into two
    // files.
    EXPECT_EQ(inodeOf("B/Merkbox.mdb"), inode);
    EXPECT_EQ(inodeOf("A/Merkbox.mdb"), inode);
    EXPECT_TRUE(fileBytes("B/Merkbox.mdb") == before) << "the store changed";

    // The first instance's save still reaches the file both see.
    ASSERT_TRUE(first.vault().unlock(*readPassword("B/Merkbox.mdb"), kMasterPassword));
    store::RecordSource entries(first, "Merkbox.mdb", "Haupt");
    entries.Refresh();
    entries.Recordset().AddNew();
    entries.Recordset().Fields(0).SetValue("Erster");
    entries.Recordset().Update();
    std::vector<Entry> expected = kLockedEntries;
    expected.push_back({"Erster", std::nullopt, std::nullopt});
    EXPECT_EQ(readEntries("B/Merkbox.mdb"), expected);
}

// true gives the symbolic-link case and false the hard-link case, named Symbolic and Hard.
INSTANTIATE_TEST_SUITE_P(Links, LinkedStoreLockTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& link) {
                             return std::string(link.param ? "Symbolic" : "Hard");
                         });

}  // namespace
}  // namespace merkbox::testing
