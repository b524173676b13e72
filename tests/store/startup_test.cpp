#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "store/connection.h"
#include "store/engine.h"
#include "store/record_source.h"
#include "store/startup.h"
#include "support/case_name.h"
#include "support/page_cipher.h"
#include "support/store_fixture.h"
#include "support/temp_working_dir.h"
#include "support/unprivileged.h"

namespace merkbox::testing {
namespace {

using store::CompactionStep;
using store::StoreErrorCause;

class StartupTest : public TempWorkingDirTest {};

TEST_F(StartupTest, CreatesAFreshPrivateStoreWhenThereIsNone) {
    {
        store::Engine engine{testKey()};
        store::Database database = store::openStoreAtStartup(engine);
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
        store::Engine engine{testKey()};
        store::Database database = store::openStoreAtStartup(engine);
        store::RecordSource entries(engine, "Merkbox.mdb", "Haupt");
        entries.Refresh();
        EXPECT_EQ(entries.Recordset().RecordCount(), 1);
        EXPECT_EQ(filesIn("."), std::vector<std::string>{"Merkbox.mdb"});
    }
    EXPECT_EQ(readEntries("Merkbox.mdb"), (std::vector<Entry>{{"Bank", "1", "2"}}));
}

// Every start, the first one after the store was made included, puts a compacted copy in the
// store's place: the store read at the start keeps its bytes under its old inode, and the name
// then bears the copy that was verified.
class CompactingStartTest : public TempWorkingDirTest,
                            public ::testing::WithParamInterface<bool> {};

TEST_P(CompactingStartTest, PutsTheVerifiedCopyInTheStoresPlace) {
    const bool firstStart = GetParam();
    const std::vector<Entry> entries =
        // No secrets: beside "#" they would make the store damaged.
        firstStart ? std::vector<Entry>{}
                   : std::vector<Entry>{{"Bank", std::nullopt, std::nullopt}};
    int compacted = -1;
    std::string compactedBytes;
    std::string copyBytes;
    store::Engine engine{testKey()};
    const store::PlacementCalls system = store::PlacementCalls::system();
    engine.setPlacementCalls({[&](const char* from, const char* to) {
                                  compacted = ::open(from, O_RDONLY | O_CLOEXEC);
                                  compactedBytes = fileBytes(from);
                                  return system.link(from, to);
                              },
                              system.renameWithoutReplacing});
    engine.setCompactionHook([&](CompactionStep step, const std::filesystem::path& copy) {
        if (step == CompactionStep::Rename) {
            copyBytes = fileBytes(copy);
        }
    });
    if (!firstStart) {
        writeStore("Merkbox.mdb", entries, std::string("#"));
        compacted = ::open("Merkbox.mdb", O_RDONLY | O_CLOEXEC);
        compactedBytes = fileBytes("Merkbox.mdb");
    }
    { store::Database database = store::openStoreAtStartup(engine); }

    ASSERT_GE(compacted, 0) << "no store was made";
    struct stat old {};
    struct stat now {};
    ASSERT_EQ(::fstat(compacted, &old), 0);
    ASSERT_EQ(::stat("Merkbox.mdb", &now), 0);
    EXPECT_NE(now.st_ino, old.st_ino) << "the store was not replaced";
    EXPECT_EQ(fileBytes("/proc/self/fd/" + std::to_string(compacted)), compactedBytes);
    ::close(compacted);
    EXPECT_FALSE(copyBytes.empty()) << "no copy reached the rename";
    EXPECT_EQ(fileBytes("Merkbox.mdb"), copyBytes);
    EXPECT_EQ(readEntries("Merkbox.mdb"), entries);
    EXPECT_EQ(readPassword("Merkbox.mdb"), std::optional<std::string>("#"));
}

INSTANTIATE_TEST_SUITE_P(Starts, CompactingStartTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& start) {
                             return start.param ? "FirstStart" : "LaterStart";
                         });

TEST_F(StartupTest, StaleCopyNeverReplacesTheStore) {
    writeStore("Merkbox.mdb", {{"Echt", "1", "2"}});
    writeStore("XMerkbox.mdb", {{"Alt", "3", "4"}});
    store::Engine engine{testKey()};
    store::Database database = store::openStoreAtStartup(engine);
    EXPECT_EQ(readEntries("Merkbox.mdb"), (std::vector<Entry>{{"Echt", "1", "2"}}));
    EXPECT_EQ(filesIn("."), std::vector<std::string>{"Merkbox.mdb"});
}

TEST_F(StartupTest, StoreBehindALinkIsOpenedButNotReplaced) {
    std::filesystem::create_directory("daten");
    writeStore("daten/echt.mdb", {{"Bank", "1", "2"}});
    std::filesystem::create_symlink("daten/echt.mdb", "Merkbox.mdb");
    const std::string before = fileBytes("daten/echt.mdb");
    {
        store::Engine engine{testKey()};
        store::Database database = store::openStoreAtStartup(engine);
    }
    EXPECT_TRUE(std::filesystem::is_symlink("Merkbox.mdb"));
    EXPECT_EQ(fileBytes("daten/echt.mdb"), before);
}

// Leaves the hot journal of a writer that died in the middle of its transaction on the store.
void leaveHotJournal() {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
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
}

TEST_F(StartupTest, HotJournalOfAnInterruptedWriteIsRolledBackBeforeCompacting) {
    writeStore("Merkbox.mdb", {{"Bank", "1", "2"}});
    ASSERT_NO_FATAL_FAILURE(leaveHotJournal());
    {
        store::Engine engine{testKey()};
        store::Database database = store::openStoreAtStartup(engine);
    }
    EXPECT_EQ(filesIn("."), std::vector<std::string>{"Merkbox.mdb"});
    EXPECT_EQ(readEntries("Merkbox.mdb"), (std::vector<Entry>{{"Bank", "1", "2"}}));
}

// The journal of a store that is gone can only damage a fresh store; it is kept aside instead.
TEST_F(StartupTest, JournalWithoutItsStoreIsSetAsideBeforeAFreshStoreIsMade) {
    writeStore("Merkbox.mdb", {{"Bank", "1", "2"}});
    ASSERT_NO_FATAL_FAILURE(leaveHotJournal());
    std::filesystem::remove("Merkbox.mdb");
    const std::string journal = fileBytes("Merkbox.mdb-journal");
    for (int start = 0; start < 2; ++start) {
        store::Engine engine{testKey()};
        store::Database database = store::openStoreAtStartup(engine);
    }
    const std::vector<std::string> files = filesIn(".");
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0], "Merkbox.mdb");
    EXPECT_TRUE(files[1].starts_with("Merkbox.mdb-journal.")) << files[1];
    EXPECT_EQ(fileBytes(files[1]), journal);
    EXPECT_EQ(readEntries("Merkbox.mdb"), std::vector<Entry>{});
    EXPECT_EQ(readPassword("Merkbox.mdb"), std::optional<std::string>("#"));
}

// Journals set aside in the same second, or beside one kept from before, are all kept: the
// names of the coming seconds are taken beforehand, so every start meets a name in use.
TEST_F(StartupTest, JournalsSetAsideUnderATakenNameAreAllKept) {
    writeStore("Merkbox.mdb", {{"Bank", "1", "2"}});
    ASSERT_NO_FATAL_FAILURE(leaveHotJournal());
    const std::string journal = fileBytes("Merkbox.mdb-journal");
    std::vector<std::string> expected;
    const std::time_t now = std::time(nullptr);
    for (std::time_t second = now; second < now + 30; ++second) {
        std::tm local{};
        char stamp[sizeof "20001231-235959"] = {};
        ASSERT_NE(
            std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", ::localtime_r(&second, &local)),
            0u);
        const std::string kept = "kept from before " + std::string(stamp);
        writeBytes(std::string("Merkbox.mdb-journal.") + stamp, kept);
        expected.push_back(kept);
    }
    for (int start = 0; start < 3; ++start) {
        writeBytes("Merkbox.mdb-journal", journal + std::to_string(start));
        std::filesystem::remove("Merkbox.mdb");
        store::Engine engine{testKey()};
        store::Database database = store::openStoreAtStartup(engine);
        expected.push_back(journal + std::to_string(start));
    }
    std::vector<std::string> kept;
    for (const std::string& file : filesIn(".")) {
        if (file.starts_with("Merkbox.mdb-journal.")) {
            kept.push_back(fileBytes(file));
        }
    }
    std::sort(kept.begin(), kept.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(kept, expected);
    EXPECT_FALSE(std::filesystem::exists("Merkbox.mdb-journal"));
}

TEST_F(StartupTest, MissingStoreBesideACopyIsReportedAndNothingIsTouched) {
    writeStore("XMerkbox.mdb", {{"Alt", "3", "4"}});
    const std::string copy = fileBytes("XMerkbox.mdb");
    store::Engine engine{testKey()};
    try {
        store::openStoreAtStartup(engine);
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

// A store whose page 1 declares another page size than the 1024 bytes the cipher works on, as
// anyone can craft with the public database password. SQLite reads page 1 again at the declared
// size, and SQLCipher 4.14 then decrypted a whole 1024-byte page in and out of a smaller buffer.
void declarePageSize(std::uint32_t size) {
    writeStore("Merkbox.mdb", {{"Bank", "1", "2"}});
    const PageCipher cipher(kTestDatabasePassword, kTestDerivationRounds);
    std::optional<std::string> image = cipher.decrypt(fileBytes("Merkbox.mdb"));
    ASSERT_TRUE(image.has_value());
    setHeaderPageSize(*image, size);
    writeBytes("Merkbox.mdb", cipher.encrypt(*image));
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
    // Names that bear no readable store: a healthy file must never be called damaged, and no
    // fresh store is made over or beside them.
    {"NoPermissionToRead",
     [] {
         writeStore("Merkbox.mdb", {{"Bank", "1", "2"}});
         std::filesystem::permissions("Merkbox.mdb", std::filesystem::perms::none);
     },
     StoreErrorCause::StoreAccessDenied},
    {"Folder",
     [] {
         std::filesystem::create_directory("Merkbox.mdb");
         writeStore("Merkbox.mdb/Merkbox.mdb", {{"Bank", "1", "2"}});
     },
     StoreErrorCause::StoreIsAFolder},
    {"NamedPipe", [] { ASSERT_EQ(::mkfifo("Merkbox.mdb", 0600), 0); },
     StoreErrorCause::StoreNotAFile},
    {"DanglingLink", [] { std::filesystem::create_symlink("Stick/Merkbox.mdb", "Merkbox.mdb"); },
     StoreErrorCause::DanglingLink},
    // Debian's SQLCipher 3.4.1 crashed loading this schema, at every start.
    {"PasswordTableMadeFromASelect",
     [] {
         craftSchema(
             "UPDATE sqlite_master SET sql = 'CREATE TABLE kennwort AS SELECT 1 AS passwort' "
             "WHERE name = 'kennwort'");
     },
     StoreErrorCause::Damaged},
    // The cipher's pages cannot be read at any other size (the first overran SQLCipher 4.14's
    // page buffer).
    {"PageOneDeclares512BytePages", [] { declarePageSize(512); }, StoreErrorCause::CannotDecrypt},
    {"PageOneDeclares4096BytePages", [] { declarePageSize(4096); }, StoreErrorCause::CannotDecrypt},
    {"PageOneDeclares65536BytePages", [] { declarePageSize(65536); },
     StoreErrorCause::CannotDecrypt},
};

class BadStoreTest : public TempWorkingDirTest, public ::testing::WithParamInterface<BadStore> {};

// Run as a user the file permissions bind, so that a store the user may not read is one.
TEST_P(BadStoreTest, IsReportedWithItsCauseAndLeftUntouched) {
    GetParam().make();
    const std::map<std::string, std::string> before = folderContents(".");
    const std::string cause = runUnprivileged(Handover::FolderAndFiles, [] {
        store::Engine engine{testKey()};
        return store::causeName(causeOf([&] { store::openStoreAtStartup(engine); }));
    });
    EXPECT_EQ(cause, store::causeName(GetParam().cause));
    EXPECT_EQ(folderContents("."), before);
}

TEST_F(StartupTest, FailedKeyDerivationIsAStoreErrorNamingTheStore) {
    // PBKDF2 refuses to run no rounds at all.
    const store::DatabaseKey underivable("ruth5071", 0);
    for (bool storeExists : {false, true}) {
        SCOPED_TRACE(storeExists ? "store exists" : "no store yet");
        if (storeExists) {
            writeStore("Merkbox.mdb", {{"Bank", "1", "2"}});
        }
        const std::map<std::string, std::string> before = folderContents(".");
        store::Engine engine{underivable};
        try {
            store::openStoreAtStartup(engine);
            ADD_FAILURE() << "expected a StoreError";
        } catch (const store::StoreError& error) {
            EXPECT_EQ(error.cause(), StoreErrorCause::KeyDerivationFailed);
            EXPECT_EQ(error.file().filename(), "Merkbox.mdb");
        }
        EXPECT_EQ(folderContents("."), before);
    }
}

TEST_F(StartupTest, UnreadableStoreLeavesEvenAStaleCopyAlone) {
    writeStore("Merkbox.mdb", {}, std::string("pw"), store::DatabaseKey("anders"));
    writeStore("XMerkbox.mdb", {{"Alt", "1", "2"}});
    const std::string copy = fileBytes("XMerkbox.mdb");
    {
        store::Engine engine{testKey()};
        EXPECT_EQ(causeOf([&] { store::openStoreAtStartup(engine); }),
                  StoreErrorCause::CannotDecrypt);
    }
    EXPECT_EQ(fileBytes("XMerkbox.mdb"), copy);
}

INSTANTIATE_TEST_SUITE_P(Stores, BadStoreTest, ::testing::ValuesIn(kBadStores), CaseName());

}  // namespace
}  // namespace merkbox::testing
