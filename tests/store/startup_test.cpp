#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "store/connection.h"
#include "store/engine.h"
#include "store/record_source.h"
#include "store/startup.h"
#include "support/case_name.h"
#include "support/store_fixture.h"
#include "support/temp_working_dir.h"

namespace merkbox::testing {
namespace {

using store::StoreErrorCause;

class StartupTest : public TempWorkingDirTest {};

TEST_F(StartupTest, CreatesAFreshPrivateStoreWhenThereIsNone) {
    {
        store::Engine engine;
        store::Database database = store::openStoreAtStartup(engine, testKey());
    }
    EXPECT_EQ(filesIn("."), std::vector<std::string>{"Merkbox.mdb"});
    EXPECT_EQ(readEntries("Merkbox.mdb"), std::vector<Entry>{});
    EXPECT_EQ(readPassword("Merkbox.mdb"), std::optional<std::string>("#"));
    EXPECT_EQ(std::filesystem::status("Merkbox.mdb").permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(StartupTest, EveryStartCompactsAndLeavesNoCopy) {
    writeStore("Merkbox.mdb", {{"Bank", "1", "2"}});
    for (int start = 0; start < 2; ++start) {
        store::Engine engine;
        store::Database database = store::openStoreAtStartup(engine, testKey());
        store::RecordSource entries(engine, "Merkbox.mdb", "Haupt");
        entries.Refresh();
        EXPECT_EQ(entries.Recordset().RecordCount(), 1);
        EXPECT_EQ(filesIn("."), std::vector<std::string>{"Merkbox.mdb"});
    }
    EXPECT_EQ(readEntries("Merkbox.mdb"), (std::vector<Entry>{{"Bank", "1", "2"}}));
}

TEST_F(StartupTest, StaleCopyNeverReplacesTheStore) {
    writeStore("Merkbox.mdb", {{"Echt", "1", "2"}});
    writeStore("XMerkbox.mdb", {{"Alt", "3", "4"}});
    store::Engine engine;
    store::Database database = store::openStoreAtStartup(engine, testKey());
    EXPECT_EQ(readEntries("Merkbox.mdb"), (std::vector<Entry>{{"Echt", "1", "2"}}));
    EXPECT_EQ(filesIn("."), std::vector<std::string>{"Merkbox.mdb"});
}

TEST_F(StartupTest, StoreBehindALinkIsOpenedButNotReplaced) {
    std::filesystem::create_directory("daten");
    writeStore("daten/echt.mdb", {{"Bank", "1", "2"}});
    std::filesystem::create_symlink("daten/echt.mdb", "Merkbox.mdb");
    const std::string before = fileBytes("daten/echt.mdb");
    {
        store::Engine engine;
        store::Database database = store::openStoreAtStartup(engine, testKey());
    }
    EXPECT_TRUE(std::filesystem::is_symlink("Merkbox.mdb"));
    EXPECT_EQ(fileBytes("daten/echt.mdb"), before);
}

TEST_F(StartupTest, HotJournalOfAnInterruptedWriteIsRolledBackBeforeCompacting) {
    writeStore("Merkbox.mdb", {{"Bank", "1", "2"}});
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A writer that dies in the middle of its transaction.
        store::Connection connection("Merkbox.mdb", testKey());
        // A tiny cache makes SQLite write into the store before the commit.
        connection.execute("PRAGMA cache_size = 2");
        connection.execute("BEGIN IMMEDIATE");
        connection.execute("DELETE FROM Haupt");
        for (int i = 0; i < 50; ++i) {
            connection.execute("INSERT INTO Haupt (name) VALUES (hex(randomblob(2000)))");
        }
        ::_exit(std::filesystem::exists("Merkbox.mdb-journal") ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "no journal was left";
    {
        store::Engine engine;
        store::Database database = store::openStoreAtStartup(engine, testKey());
    }
    EXPECT_EQ(filesIn("."), std::vector<std::string>{"Merkbox.mdb"});
    EXPECT_EQ(readEntries("Merkbox.mdb"), (std::vector<Entry>{{"Bank", "1", "2"}}));
}

TEST_F(StartupTest, MissingStoreBesideACopyIsReportedAndNothingIsTouched) {
    writeStore("XMerkbox.mdb", {{"Alt", "3", "4"}});
    const std::string copy = fileBytes("XMerkbox.mdb");
    store::Engine engine;
    try {
        store::openStoreAtStartup(engine, testKey());
        FAIL() << "expected an error";
    } catch (const store::StoreError& error) {
        EXPECT_EQ(error.cause(), StoreErrorCause::StoreMissingBesideCopy);
        EXPECT_NE(std::string(error.what()).find("Merkbox.mdb"), std::string::npos);
        EXPECT_NE(std::string(error.what()).find("XMerkbox.mdb"), std::string::npos);
    }
    EXPECT_EQ(filesIn("."), std::vector<std::string>{"XMerkbox.mdb"});
    EXPECT_EQ(fileBytes("XMerkbox.mdb"), copy);
}

// Stores that cannot be used: each gets its own cause, and no file is changed or added.
struct BadStore {
    std::string name;
    std::function<void()> make;
    StoreErrorCause cause;
};

void PrintTo(const BadStore& bad, std::ostream* out) {
    *out << bad.name;
}

std::string storeWithEntries(int count) {
    std::vector<Entry> entries;
    for (int i = 0; i < count; ++i) {
        entries.push_back({"Eintrag " + std::to_string(i), std::string(40, 'k'), "1234"});
    }
    writeStore("Merkbox.mdb", entries);
    return fileBytes("Merkbox.mdb");
}

// A store whose schema was edited behind SQLite's back, as only a crafted file would be.
void craftSchema(const std::string& edit) {
    writeStore("Merkbox.mdb", {{"Bank", "1", "2"}});
    editSchema("Merkbox.mdb", edit);
}

const std::vector<BadStore> kBadStores = {
    {"WrongDatabasePassword",
     [] {
         writeStore("Merkbox.mdb", {{"a", "b", "c"}}, std::string("pw"),
                    store::DatabaseKey("anderes"));
     },
     StoreErrorCause::CannotDecrypt},
    {"TextFile", [] { writeBytes("Merkbox.mdb", "Das ist keine Datenbank.\n"); },
     StoreErrorCause::NotAMerkboxStore},
    {"EmptyFile", [] { writeBytes("Merkbox.mdb", ""); }, StoreErrorCause::Damaged},
    {"UnencryptedDatabase",
     [] {
         std::string bytes("SQLite format 3\0", 16);
         bytes.resize(4096, '\0');
         writeBytes("Merkbox.mdb", bytes);
     },
     StoreErrorCause::NotAMerkboxStore},
    {"ZeroedHeader",
     [] {
         std::string bytes = storeWithEntries(3);
         std::fill(bytes.begin(), bytes.begin() + 100, '\0');
         writeBytes("Merkbox.mdb", bytes);
     },
     StoreErrorCause::CannotDecrypt},
    {"DamagedPage",
     [] {
         std::string bytes = storeWithEntries(200);
         bytes[bytes.size() / 2] ^= 0x21;
         writeBytes("Merkbox.mdb", bytes);
     },
     StoreErrorCause::Damaged},
    {"Truncated",
     [] {
         std::string bytes = storeWithEntries(200);
         writeBytes("Merkbox.mdb", bytes.substr(0, bytes.size() / 2));
     },
     StoreErrorCause::Damaged},
    {"PasswordTableMissing",
     [] {
         writeStore("Merkbox.mdb", {});
         executeSql("Merkbox.mdb", "DROP TABLE kennwort");
     },
     StoreErrorCause::NotAMerkboxStore},
    {"EntriesTableMissing",
     [] {
         writeStore("Merkbox.mdb", {});
         executeSql("Merkbox.mdb", "DROP TABLE Haupt");
     },
     StoreErrorCause::NotAMerkboxStore},
    {"NoPasswordRecord",
     [] {
         writeStore("Merkbox.mdb", {});
         executeSql("Merkbox.mdb", "DELETE FROM kennwort");
     },
     StoreErrorCause::NoPasswordRecord},
    {"PasswordNull", [] { writeStore("Merkbox.mdb", {}, std::nullopt); },
     StoreErrorCause::PasswordNull},
    {"ExtraTable",
     [] {
         writeStore("Merkbox.mdb", {});
         executeSql("Merkbox.mdb", "CREATE TABLE fremd (x)");
     },
     StoreErrorCause::NotAMerkboxStore},
    // Schemas that SQLite itself refuses to load are damaged files, whatever made them so.
    {"TableFiledUnderAnotherType",
     [] { craftSchema("UPDATE sqlite_master SET type = 'tablI' WHERE name = 'kennwort'"); },
     StoreErrorCause::Damaged},
    // Adding an entry to this store crashed Debian's SQLCipher 3.4.1 (the fuzzer's find).
    {"SequenceTableRenamed",
     [] {
         craftSchema(
             "UPDATE sqlite_master SET sql = 'CREATE TABLE renamed(name,seq)' "
             "WHERE name = 'sqlite_sequence'");
     },
     StoreErrorCause::Damaged},
    // Debian's SQLCipher 3.4.1 crashed loading this schema, at every start.
    {"PasswordTableMadeFromASelect",
     [] {
         craftSchema(
             "UPDATE sqlite_master SET sql = 'CREATE TABLE kennwort AS SELECT 1 AS passwort' "
             "WHERE name = 'kennwort'");
     },
     StoreErrorCause::Damaged},
};

class BadStoreTest : public TempWorkingDirTest, public ::testing::WithParamInterface<BadStore> {};

TEST_P(BadStoreTest, IsReportedWithItsCauseAndLeftUntouched) {
    GetParam().make();
    const std::string before = fileBytes("Merkbox.mdb");
    {
        store::Engine engine;
        EXPECT_EQ(causeOf([&] { store::openStoreAtStartup(engine, testKey()); }), GetParam().cause);
    }
    EXPECT_EQ(fileBytes("Merkbox.mdb"), before);
    EXPECT_EQ(filesIn("."), std::vector<std::string>{"Merkbox.mdb"});
}

TEST_F(StartupTest, UnreadableStoreLeavesEvenAStaleCopyAlone) {
    writeStore("Merkbox.mdb", {}, std::string("pw"), store::DatabaseKey("anders"));
    writeStore("XMerkbox.mdb", {{"Alt", "1", "2"}});
    const std::string copy = fileBytes("XMerkbox.mdb");
    {
        store::Engine engine;
        EXPECT_EQ(causeOf([&] { store::openStoreAtStartup(engine, testKey()); }),
                  StoreErrorCause::CannotDecrypt);
    }
    EXPECT_EQ(fileBytes("XMerkbox.mdb"), copy);
}

INSTANTIATE_TEST_SUITE_P(Stores, BadStoreTest, ::testing::ValuesIn(kBadStores), CaseName());

}  // namespace
}  // namespace merkbox::testing
