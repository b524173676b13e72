#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "store/engine.h"
#include "store/record_source.h"
#include "store/startup.h"
#include "support/case_name.h"
#include "support/store_fixture.h"
#include "support/temp_working_dir.h"
#include "support/unprivileged.h"

namespace merkbox::testing {
namespace {

namespace fs = std::filesystem;

const std::vector<Entry> kOwnedEntries = {{"Bank", "DE00 1234 5678", "4711"},
                                          {"Mail", "anna", "1"}};

struct stat statusOf(const fs::path& file) {
    struct stat status {};
    EXPECT_EQ(::stat(file.c_str(), &status), 0) << file;
    return status;
}

// A start of the program in this folder; the number of entries it shows.
long startAndCountEntries() {
    store::Engine engine{testKey()};
    store::Database database = store::openStoreAtStartup(engine);
    store::RecordSource entries(engine, "Merkbox.mdb", "Haupt");
    entries.Refresh();
    return entries.Recordset().RecordCount();
}

struct StoreMode {
    std::string name;
    fs::perms permissions;
};

void PrintTo(const StoreMode& mode, std::ostream* out) {
    *out << mode.name;
}

class StoreModeTest : public TempWorkingDirTest, public ::testing::WithParamInterface<StoreMode> {};

// The compacted copy takes the store's place; the owner's choice of who may read or write the
// store goes with it.
TEST_P(StoreModeTest, StartCompactsAndKeepsOwnerGroupAndPermissions) {
    writeStore("Merkbox.mdb", kOwnedEntries);
    if (::geteuid() == 0) {
        // Another owner and group than a file made by the program gets.
        ASSERT_EQ(::chown("Merkbox.mdb", unprivilegedUser(), unprivilegedGroup()), 0);
    }
    fs::permissions("Merkbox.mdb", GetParam().permissions);
    const struct stat before = statusOf("Merkbox.mdb");

    EXPECT_EQ(startAndCountEntries(), 2);

    const struct stat after = statusOf("Merkbox.mdb");
    EXPECT_NE(after.st_ino, before.st_ino) << "the store was not compacted";
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(filesIn("."), std::vector<std::string>{"Merkbox.mdb"});
    EXPECT_EQ(readEntries("Merkbox.mdb"), kOwnedEntries);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, StoreModeTest,
    ::testing::Values(StoreMode{"Private", fs::perms::owner_read | fs::perms::owner_write},
                      StoreMode{"ReadOnly", fs::perms::owner_read | fs::perms::group_read |
                                                fs::perms::others_read},
                      StoreMode{"SharedWithGroup", fs::perms::owner_read | fs::perms::owner_write |
                                                       fs::perms::group_read}),
    CaseName());

class CompactionOwnershipTest : public TempWorkingDirTest {};

// Run as a user the permissions bind: a store its owner made read-only is read, compacted and
// shown, and stays read-only.
TEST_F(CompactionOwnershipTest, ReadOnlyStoreIsShownAndStaysReadOnly) {
    writeStore("Merkbox.mdb", kOwnedEntries);
    fs::permissions("Merkbox.mdb", fs::perms::owner_read);
    const ino_t before = statusOf("Merkbox.mdb").st_ino;
    const std::string shown = runUnprivileged(Handover::FolderAndFiles, [] {
        return std::to_string(startAndCountEntries()) + " entries";
    });
    EXPECT_EQ(shown, "2 entries");
    EXPECT_NE(statusOf("Merkbox.mdb").st_ino, before) << "the store was not compacted";
    EXPECT_EQ(fs::status("Merkbox.mdb").permissions(), fs::perms::owner_read);
    EXPECT_EQ(readEntries("Merkbox.mdb"), kOwnedEntries);
}

// A user may write a store of another owner but cannot give a copy to that owner: compacting
// would take the store from its owner, so the start opens the store as it is.
TEST_F(CompactionOwnershipTest, StoreOfAnotherOwnerIsOpenedUnchanged) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can make a store that belongs to another user";
    }
    writeStore("Merkbox.mdb", kOwnedEntries);
    fs::permissions("Merkbox.mdb", fs::perms::owner_read | fs::perms::owner_write |
                                       fs::perms::group_read | fs::perms::group_write |
                                       fs::perms::others_read | fs::perms::others_write);
    const ino_t before = statusOf("Merkbox.mdb").st_ino;
    const auto contents = folderContents(".");
    const std::string shown = runUnprivileged(
        Handover::Folder, [] { return std::to_string(startAndCountEntries()) + " entries"; });
    EXPECT_EQ(shown, "2 entries");
    EXPECT_EQ(statusOf("Merkbox.mdb").st_ino, before);
    EXPECT_EQ(statusOf("Merkbox.mdb").st_uid, 0u);
    EXPECT_EQ(folderContents("."), contents);
}

}  // namespace
}  // namespace merkbox::testing
