#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "store/engine.h"
#include "store/placement.h"
#include "store/startup.h"
#include "support/case_name.h"
#include "support/store_fixture.h"
#include "support/temp_working_dir.h"

namespace merkbox::testing {
namespace {

// A file system that refuses hard links with `linkError`, as vfat, exFAT and many FUSE file
// systems do, and answers a rename that refuses to replace with `renameError` (0: it has one).
struct FileSystem {
    std::string name;
    int linkError;
    int renameError;
};

void PrintTo(const FileSystem& fileSystem, std::ostream* out) {
    *out << fileSystem.name;
}

// The file system's calls; `meanwhile` runs where another program could put a file in place.
store::PlacementCalls callsOf(const FileSystem& fileSystem, std::function<void()> meanwhile) {
    const store::PlacementCalls system = store::PlacementCalls::system();
    return {[=](const char*, const char*) {
                meanwhile();
                errno = fileSystem.linkError;
                return -1;
            },
            [=](const char* from, const char* to) {
                if (fileSystem.renameError == 0) {
                    return system.renameWithoutReplacing(from, to);
                }
                errno = fileSystem.renameError;
                return -1;
            }};
}

class FreshStoreTest : public TempWorkingDirTest,
                       public ::testing::WithParamInterface<FileSystem> {};

TEST_P(FreshStoreTest, FirstStartMakesAPrivateStoreWithoutHardLinks) {
    for (int start = 0; start < 2; ++start) {
        store::Engine engine{testKey()};
        engine.setPlacementCalls(callsOf(GetParam(), [] {}));
        store::Database database = store::openStoreAtStartup(engine);
    }
    EXPECT_EQ(filesIn("."), std::vector<std::string>{"Merkbox.mdb"});
    EXPECT_EQ(readPassword("Merkbox.mdb"), std::optional<std::string>("#"));
    EXPECT_EQ(std::filesystem::status("Merkbox.mdb").permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// A file that another program puts under the name while the fresh store is being made is not
// this program's to replace: it stays as it is, and the fresh store goes.
TEST_P(FreshStoreTest, NeverReplacesAFileThatAppearedMeanwhile) {
    const std::string foreign = "eine fremde Datei";
    store::Engine engine{testKey()};
    engine.setPlacementCalls(callsOf(GetParam(), [&] { writeBytes("Merkbox.mdb", foreign); }));
    EXPECT_EQ(causeOf([&] { store::openStoreAtStartup(engine); }),
              store::StoreErrorCause::NotAMerkboxStore);
    EXPECT_EQ(filesIn("."), std::vector<std::string>{"Merkbox.mdb"});
    EXPECT_EQ(fileBytes("Merkbox.mdb"), foreign);
}

INSTANTIATE_TEST_SUITE_P(FileSystems, FreshStoreTest,
                         ::testing::Values(FileSystem{"LinkNotPermitted", EPERM, 0},
                                           FileSystem{"LinkNotSupported", EOPNOTSUPP, 0},
                                           FileSystem{"LinkNotImplemented", ENOSYS, 0},
                                           FileSystem{"NoRenameFlagEither", EPERM, EINVAL},
                                           FileSystem{"NoRenameFlagAtAll", EPERM, ENOSYS}),
                         CaseName());

}  // namespace
}  // namespace merkbox::testing
