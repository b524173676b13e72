#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

#include "store/backups.h"
#include "support/store_fixture.h"
#include "support/temp_working_dir.h"

namespace merkbox::testing {
namespace {

using namespace std::chrono_literals;

const std::vector<Entry> kBackedUpEntries = {{"Bank", "DE00 1234", "4711"}, {"Mail", "anna", "pw"}};
const std::chrono::local_seconds kNow =
    std::chrono::local_days{2026y / 12 / 13} + 22h + 41min + 58s;

struct stat linkStatusOf(const std::filesystem::path& file) {
    struct stat status {};
    EXPECT_EQ(::lstat(file.c_str(), &status), 0) << file;
    return status;
}

store::PlacementCalls withoutLinks() {
    store::PlacementCalls calls = store::PlacementCalls::system();
    calls.link = [](const char*, const char*) {
        errno = EPERM;
        return -1;
    };
    return calls;
}

class BackupsTest : public TempWorkingDirTest, public ::testing::WithParamInterface<bool> {
  protected:
    void SetUp() override {
        TempWorkingDirTest::SetUp();
        writeStore("Merkbox.mdb", kBackedUpEntries);
        ::chmod("Merkbox.mdb", 0640);
    }
    bool links() const { return GetParam(); }
    store::PlacementCalls calls() const {
        return links() ? store::PlacementCalls::system() : withoutLinks();
    }
};

TEST_P(BackupsTest, AGenerationHoldsTheStoreAsItWasInAPrivateFolder) {
    // As the compaction makes it: the store's file linked, or else its verified copy copied.
    std::filesystem::copy_file("Merkbox.mdb", "XMerkbox.mdb");
    const auto generation = [&] {
        const store::Connection source("Merkbox.mdb", testKey());
        return store::keepGeneration(source, testKey(), kNow,
                                     store::GenerationBytes{true, "XMerkbox.mdb"}, calls());
    }();
    EXPECT_EQ(generation, std::filesystem::path("Merkbox-Sicherungen/Merkbox-20261213-224158.mdb"));
    EXPECT_EQ(linkStatusOf("Merkbox-Sicherungen").st_mode & 07777, 0700u);
    EXPECT_EQ(linkStatusOf(generation).st_ino == linkStatusOf("Merkbox.mdb").st_ino, links());
    EXPECT_EQ(linkStatusOf(generation).st_mode & 07777, links() ? 0640u : 0600u);
    EXPECT_EQ(readEntries(generation), kBackedUpEntries);
    EXPECT_EQ(filesIn("Merkbox-Sicherungen"),
              std::vector<std::string>{"Merkbox-20261213-224158.mdb"});
}

// A store written on in place, as before a password change, gets a copy of its own.
TEST_P(BackupsTest, AnExportedGenerationIsACopyOfItsOwn) {
    const auto generation = store::keepGeneration("Merkbox.mdb", testKey(), kNow, calls());
    EXPECT_NE(linkStatusOf(generation).st_ino, linkStatusOf("Merkbox.mdb").st_ino);
    EXPECT_EQ(linkStatusOf(generation).st_mode & 07777, 0600u);
    executeSql("Merkbox.mdb", "DELETE FROM Haupt");
    EXPECT_EQ(readEntries(generation), kBackedUpEntries);
    EXPECT_EQ(filesIn("Merkbox-Sicherungen"),
              std::vector<std::string>{"Merkbox-20261213-224158.mdb"});
}

TEST_P(BackupsTest, TheSameContentIsKeptOnceAndAChangeMakesTheNext) {
    const auto first = store::keepGeneration("Merkbox.mdb", testKey(), kNow, calls());
    // The same records in a new file, as a compaction leaves them.
    std::filesystem::copy_file("Merkbox.mdb", "Compacted.mdb");
    std::filesystem::rename("Compacted.mdb", "Merkbox.mdb");
    EXPECT_EQ(store::keepGeneration("Merkbox.mdb", testKey(), kNow + 1h, calls()), first);
    executeSql("Merkbox.mdb", "UPDATE Haupt SET name = 'Neu' WHERE name = 'Mail'");
    const auto second = store::keepGeneration("Merkbox.mdb", testKey(), kNow, calls());
    EXPECT_EQ(second.filename(), "Merkbox-20261213-224158-2.mdb");
    EXPECT_EQ(readNames(second), (std::vector<FieldValue>{"Bank", "Neu"}));
    EXPECT_EQ(filesIn("Merkbox-Sicherungen").size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(FileSystems, BackupsTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& system) {
                             return std::string(system.param ? "WithLinks" : "WithoutLinks");
                         });

}  // namespace
}  // namespace merkbox::testing
