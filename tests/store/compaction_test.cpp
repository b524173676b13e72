#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "store/compaction.h"
#include "store/connection.h"
#include "store/engine.h"
#include "store/record_source.h"
#include "store/startup.h"
#include "support/case_name.h"
#include "support/store_fixture.h"
#include "support/temp_working_dir.h"

namespace merkbox::testing {
namespace {

using store::CompactionStep;
using store::StoreError;
using store::StoreErrorCause;

const std::vector<Entry> kEntries = {
    {"Bank", "DE00 1234 5678", "4711"},
    {"Mail", "anna@example.org", " Geheim mit Blanks "},
    {"", std::nullopt, "#"},
    {"Bank", "zweite", "Bank"},
};

class CompactionTest : public TempWorkingDirTest {
  protected:
    void SetUp() override {
        TempWorkingDirTest::SetUp();
        writeStore("Merkbox.mdb", kEntries);
    }
};

TEST_F(CompactionTest, KeepsEveryRecordAndLeavesNoCopy) {
    store::Engine engine{testKey()};
    engine.CompactDatabase("Merkbox.mdb", "XMerkbox.mdb");
    EXPECT_EQ(filesIn("."), std::vector<std::string>{"Merkbox.mdb"});
    EXPECT_EQ(readEntries("Merkbox.mdb"), kEntries);
    EXPECT_TRUE(passwordOpens("Merkbox.mdb", kMasterPassword));
}

TEST_F(CompactionTest, ShrinksTheFileAfterDeletions) {
    {
        store::Connection connection("Merkbox.mdb", testKey());
        connection.execute("BEGIN");
        for (int i = 0; i < 500; ++i) {
            connection.execute("INSERT INTO Haupt (name, pin) VALUES ('n', hex(randomblob(64)))");
        }
        connection.execute("COMMIT");
    }
    executeSql("Merkbox.mdb", "DELETE FROM Haupt WHERE name = 'n'");
    auto before = std::filesystem::file_size("Merkbox.mdb");
    store::Engine engine{testKey()};
    engine.CompactDatabase("Merkbox.mdb", "XMerkbox.mdb");
    EXPECT_LT(std::filesystem::file_size("Merkbox.mdb"), before);
    EXPECT_EQ(readEntries("Merkbox.mdb"), kEntries);
}

TEST_F(CompactionTest, KeysOfDeletedRecordsAreNotReusedAfterwards) {
    executeSql("Merkbox.mdb", "DELETE FROM Haupt WHERE pin = 'Bank'");
    store::Engine engine{testKey()};
    engine.CompactDatabase("Merkbox.mdb", "XMerkbox.mdb");
    executeSql("Merkbox.mdb", "INSERT INTO Haupt (name) VALUES ('Neu')");
    store::Connection connection("Merkbox.mdb", testKey());
    EXPECT_EQ(connection.queryInt64("SELECT id FROM Haupt WHERE name = 'Neu'"),
              static_cast<std::int64_t>(kEntries.size()) + 1);
}

TEST_F(CompactionTest, PasswordRecordKeepsItsIdentity) {
    const std::optional<std::string> stored = readPassword("Merkbox.mdb");
    executeSql("Merkbox.mdb", "INSERT INTO kennwort (passwort) SELECT passwort FROM kennwort");
    executeSql("Merkbox.mdb", "DELETE FROM kennwort WHERE rowid = 1");
    store::Engine engine{testKey()};
    engine.CompactDatabase("Merkbox.mdb", "XMerkbox.mdb");
    engine.CompactDatabase("Merkbox.mdb", "XMerkbox.mdb");
    EXPECT_EQ(readPassword("Merkbox.mdb"), stored);
    store::Connection connection("Merkbox.mdb", testKey());
    EXPECT_EQ(connection.queryInt64("SELECT rowid FROM kennwort"), 2);
}

// A journal that appears while the copy is made: another program is writing the store.
TEST_F(CompactionTest, LiveJournalBesideTheStoreStopsTheRename) {
    const std::string before = fileBytes("Merkbox.mdb");
    store::Engine engine{testKey()};
    engine.setCompactionHook([](CompactionStep step, const std::filesystem::path&) {
        if (step == CompactionStep::Rename) {
            writeBytes("Merkbox.mdb-journal",
                       std::string("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8) + std::string(500, 'j'));
        }
    });
    EXPECT_EQ(causeOf([&] { engine.CompactDatabase("Merkbox.mdb", "XMerkbox.mdb"); }),
              StoreErrorCause::InUse);
    EXPECT_EQ(fileBytes("Merkbox.mdb"), before);
    EXPECT_EQ(filesIn("."), (std::vector<std::string>{"Merkbox.mdb", "Merkbox.mdb-journal"}));
}

// Another program that writes between the copy and the rename keeps its change: the store is
// not replaced by the copy that lacks it.
TEST_F(CompactionTest, WriteBetweenCopyAndRenameKeepsTheStore) {
    store::Engine engine{testKey()};
    engine.setCompactionHook([](CompactionStep step, const std::filesystem::path&) {
        if (step == CompactionStep::FlushCopy) {
            executeSql("Merkbox.mdb", "UPDATE Haupt SET name = 'Neu' WHERE name = 'Mail'");
        }
    });
    EXPECT_EQ(causeOf([&] { engine.CompactDatabase("Merkbox.mdb", "XMerkbox.mdb"); }),
              StoreErrorCause::InUse);
    EXPECT_EQ(filesIn("."), std::vector<std::string>{"Merkbox.mdb"});
    EXPECT_EQ(readNames("Merkbox.mdb"), (std::vector<FieldValue>{"Bank", "Neu", "", "Bank"}));
}

TEST_F(CompactionTest, LeftoverJournalWithoutHeaderIsRemoved) {
    writeBytes("Merkbox.mdb-journal", std::string(512, '\0'));
    store::Engine engine{testKey()};
    engine.CompactDatabase("Merkbox.mdb", "XMerkbox.mdb");
    EXPECT_EQ(filesIn("."), std::vector<std::string>{"Merkbox.mdb"});
    EXPECT_EQ(readEntries("Merkbox.mdb"), kEntries);
}

TEST_F(CompactionTest, StaleCopyIsDiscardedNeverUsed) {
    writeStore("XMerkbox.mdb", {{"Alt", "alt", "alt"}}, std::string("Alt"));
    executeSql("Merkbox.mdb", "UPDATE Haupt SET name = 'Neu' WHERE name = 'Mail'");
    std::vector<Entry> expected = readEntries("Merkbox.mdb");
    store::Engine engine{testKey()};
    engine.CompactDatabase("Merkbox.mdb", "XMerkbox.mdb");
    EXPECT_EQ(readEntries("Merkbox.mdb"), expected);
    EXPECT_EQ(filesIn("."), std::vector<std::string>{"Merkbox.mdb"});
}

// A failure at any step before the rename leaves the store as it was, to the byte.
struct FailingStep {
    std::string name;
    CompactionStep step;
};

void PrintTo(const FailingStep& failing, std::ostream* out) {
    *out << failing.name;
}

class CompactionFailureTest : public CompactionTest,
                              public ::testing::WithParamInterface<FailingStep> {};

TEST_P(CompactionFailureTest, LeavesStoreUntouchedAndRemovesCopy) {
    writeBytes("XMerkbox.mdb", "stale");
    const std::string before = fileBytes("Merkbox.mdb");
    store::Engine engine{testKey()};
    engine.setCompactionHook([](CompactionStep step, const std::filesystem::path&) {
        if (step == GetParam().step) {
            throw StoreError(StoreErrorCause::Io, "XMerkbox.mdb", "injected");
        }
    });
    EXPECT_EQ(causeOf([&] { engine.CompactDatabase("Merkbox.mdb", "XMerkbox.mdb"); }),
              StoreErrorCause::Io);
    EXPECT_EQ(fileBytes("Merkbox.mdb"), before);
    if (GetParam().step == CompactionStep::RemoveStaleCopy) {
        EXPECT_EQ(filesIn("."), (std::vector<std::string>{"Merkbox.mdb", "XMerkbox.mdb"}));
    } else {
        EXPECT_EQ(filesIn("."), std::vector<std::string>{"Merkbox.mdb"});
    }
}

INSTANTIATE_TEST_SUITE_P(Steps, CompactionFailureTest,
                         ::testing::Values(FailingStep{"RemoveStaleCopy",
                                                       CompactionStep::RemoveStaleCopy},
                                           FailingStep{"WriteCopy", CompactionStep::WriteCopy},
                                           FailingStep{"FlushCopy", CompactionStep::FlushCopy},
                                           FailingStep{"VerifyCopy", CompactionStep::VerifyCopy},
                                           FailingStep{"Rename", CompactionStep::Rename}),
                         CaseName());

// A copy that cannot be written whole, as on a full disk: the half-written copy and its journal
// go, the store stays.
TEST_F(CompactionTest, WriteFailingHalfwayLeavesNoTrace) {
    std::vector<Entry> many;
    for (int i = 0; i < 300; ++i) {
        many.push_back({"Eintrag " + std::to_string(i), std::string(60, 'k'), "1234"});
    }
    std::filesystem::remove("Merkbox.mdb");
    writeStore("Merkbox.mdb", many);
    const std::string before = fileBytes("Merkbox.mdb");
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max = before.size() / 2;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        int code = 3;
        try {
            store::Engine engine{testKey()};
            engine.CompactDatabase("Merkbox.mdb", "XMerkbox.mdb");
            code = 2;
        } catch (const StoreError&) {
            code = 0;
        }
        ::_exit(code);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(fileBytes("Merkbox.mdb"), before);
    EXPECT_EQ(filesIn("."), std::vector<std::string>{"Merkbox.mdb"});
}

TEST_F(CompactionTest, StartupOpensTheUnchangedStoreWhenCompactionFails) {
    const std::string before = fileBytes("Merkbox.mdb");
    store::Engine engine{testKey()};
    engine.setCompactionHook([](CompactionStep step, const std::filesystem::path&) {
        if (step == CompactionStep::Rename) {
            throw StoreError(StoreErrorCause::Io, "Merkbox.mdb", "injected");
        }
    });
    store::Database database = store::openStoreAtStartup(engine);
    EXPECT_EQ(fileBytes("Merkbox.mdb"), before);
    store::RecordSource entries(engine, "Merkbox.mdb", "Haupt");
    entries.Refresh();
    EXPECT_EQ(entries.Recordset().RecordCount(), static_cast<long>(kEntries.size()));
}

TEST_F(CompactionTest, FailedFolderFlushAfterRenameKeepsTheVerifiedCopy) {
    store::Engine engine{testKey()};
    engine.setCompactionHook([](CompactionStep step, const std::filesystem::path&) {
        if (step == CompactionStep::FlushDirectory) {
            throw StoreError(StoreErrorCause::Io, ".", "injected");
        }
    });
    EXPECT_EQ(causeOf([&] { engine.CompactDatabase("Merkbox.mdb", "XMerkbox.mdb"); }),
              StoreErrorCause::Io);
    EXPECT_EQ(readEntries("Merkbox.mdb"), kEntries);
    EXPECT_EQ(filesIn("."), std::vector<std::string>{"Merkbox.mdb"});
}

// A copy altered between its writing and its verification: the verification rejects it, and
// the store stays as it was, to the byte, with no copy left beside it.
struct TamperedCopy {
    std::string name;
    std::function<void(const std::filesystem::path& copy)> tamper;
};

void PrintTo(const TamperedCopy& tampered, std::ostream* out) {
    *out << tampered.name;
}

class TamperedCopyTest : public CompactionTest,
                         public ::testing::WithParamInterface<TamperedCopy> {};

TEST_P(TamperedCopyTest, IsRejectedAndTheStoreStaysAsItWas) {
    const std::string before = fileBytes("Merkbox.mdb");
    store::Engine engine{testKey()};
    engine.setCompactionHook([](CompactionStep step, const std::filesystem::path& copy) {
        if (step == CompactionStep::VerifyCopy) {
            GetParam().tamper(copy);
        }
    });
    EXPECT_EQ(causeOf([&] { engine.CompactDatabase("Merkbox.mdb", "XMerkbox.mdb"); }),
              StoreErrorCause::VerificationFailed);
    EXPECT_EQ(fileBytes("Merkbox.mdb"), before);
    EXPECT_EQ(filesIn("."), std::vector<std::string>{"Merkbox.mdb"});
}

INSTANTIATE_TEST_SUITE_P(
    Copies, TamperedCopyTest,
    ::testing::Values(TamperedCopy{"DamagedPage",
                                   [](const std::filesystem::path& copy) {
                                       std::string bytes = fileBytes(copy);
                                       bytes[bytes.size() - 100] ^= 0x5a;
                                       writeBytes(copy, bytes);
                                   }},
                      TamperedCopy{"RecordMissing",
                                   [](const std::filesystem::path& copy) {
                                       executeSql(copy, "DELETE FROM Haupt WHERE name = 'Mail'");
                                   }},
                      // A table the copy would lose must stop the compaction too.
                      TamperedCopy{"TableMissing",
                                   [](const std::filesystem::path& copy) {
                                       executeSql(copy, "DROP TABLE kennwort");
                                   }}),
    CaseName());

TEST_F(CompactionTest, CopyIsPrivateToItsOwner) {
    store::Engine engine{testKey()};
    std::filesystem::perms copyPermissions{};
    engine.setCompactionHook([&](CompactionStep step, const std::filesystem::path& copy) {
        if (step == CompactionStep::Rename) {
            copyPermissions = std::filesystem::status(copy).permissions();
        }
    });
    engine.CompactDatabase("Merkbox.mdb", "XMerkbox.mdb");
    EXPECT_EQ(copyPermissions,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(std::filesystem::status("Merkbox.mdb").permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

}  // namespace
}  // namespace merkbox::testing
