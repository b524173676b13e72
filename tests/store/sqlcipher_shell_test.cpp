#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "store/engine.h"
#include "store/record_set.h"
#include "store/record_source.h"
#include "store/startup.h"
#include "support/store_fixture.h"
#include "support/temp_working_dir.h"

namespace merkbox::testing {
namespace {

// Runs Debian's sqlcipher shell on the store with the given commands on its standard input.
std::string runShell(const std::string& commands) {
    writeBytes("commands.sql", commands);
    std::string output;
    FILE* shell = ::popen("sqlcipher Merkbox.mdb < commands.sql 2>&1", "r");
    if (shell == nullptr) {
        ADD_FAILURE() << "cannot start the sqlcipher shell";
        return output;
    }
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, shell) != nullptr) {
        output += buffer;
    }
    ::pclose(shell);
    std::filesystem::remove("commands.sql");
    return output;
}

class SqlcipherShellTest : public TempWorkingDirTest {
  protected:
    void SetUp() override {
        TempWorkingDirTest::SetUp();
        store::Engine engine{programKey()};
        store::openStoreAtStartup(engine);
    }
};

TEST_F(SqlcipherShellTest, OpensTheStoreWithTheDatabasePassword) {
    std::string output = runShell(
        "PRAGMA key = 'ruth5071';\n.tables\nSELECT '[' || passwort || ']' FROM kennwort;\n");
    EXPECT_NE(output.find("Haupt"), std::string::npos);
    EXPECT_NE(output.find("kennwort"), std::string::npos);
    EXPECT_NE(output.find("[#]"), std::string::npos);
}

// Entries written, deleted (pages freed and overwritten) and compacted by the program: every
// page the program's engine writes is one the shell reads.
class SqlcipherShellReadTest : public TempWorkingDirTest {};

TEST_F(SqlcipherShellReadTest, ReadsAStoreTheProgramWroteAndCompacted) {
    std::vector<Entry> entries;
    for (int i = 0; i < 300; ++i) {
        entries.push_back({"Eintrag " + std::to_string(i), std::string(60, 'k'), "1234"});
    }
    writeStore("Merkbox.mdb", entries, std::string(kMasterPassword), programKey());
    {
        store::Engine engine{programKey()};
        store::Database database = store::openStoreAtStartup(engine);
        ASSERT_TRUE(
            engine.vault().unlock(*readPassword("Merkbox.mdb", programKey()), kMasterPassword));
        store::RecordSource source(engine, "Merkbox.mdb", "Haupt");
        source.Refresh();
        store::RecordSet& records = source.Recordset();
        for (int i = 0; i < 100; ++i) {
            records.MoveFirst();
            records.Delete();
        }
    }
    {
        store::Engine engine{programKey()};
        store::Database database = store::openStoreAtStartup(engine);
    }
    std::string output = runShell(
        "PRAGMA key = 'ruth5071';\nPRAGMA integrity_check;\nSELECT 'count ' || count(*) FROM "
        "Haupt;\nSELECT name FROM Haupt ORDER BY id LIMIT 1;\nSELECT 'identities ' || count(*) "
        "FROM entry_origin;\nSELECT 'deletions ' || count(*) FROM deleted_entry;\n");
    EXPECT_NE(output.find("ok\n"), std::string::npos) << output;
    EXPECT_NE(output.find("count 200\n"), std::string::npos) << output;
    EXPECT_NE(output.find("Eintrag 100\n"), std::string::npos) << output;
    // The identities and the deletion records are plain tables the shell reads as well.
    EXPECT_NE(output.find("identities 200\n"), std::string::npos) << output;
    EXPECT_NE(output.find("deletions 100\n"), std::string::npos) << output;
}

TEST_F(SqlcipherShellTest, ReadsNothingWithoutThePassword) {
    std::string output = runShell(".tables\nSELECT passwort FROM kennwort;\n");
    EXPECT_EQ(output.find("Haupt"), std::string::npos);
    EXPECT_EQ(output.find("kennwort"), std::string::npos);
    EXPECT_NE(output.find("not a database"), std::string::npos);
}

// Stores keyed with the password alone, as the shell or earlier versions made them, open with
// the key the program derives itself, and keep opening after the start-up's compaction.
class SqlcipherShellMadeStoreTest : public TempWorkingDirTest {};

TEST_F(SqlcipherShellMadeStoreTest, OpensAtStartup) {
    runShell(
        "PRAGMA key = 'ruth5071';\n"
        "CREATE TABLE Haupt (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT, account TEXT, "
        "pin TEXT);\n"
        "CREATE TABLE kennwort (id INTEGER PRIMARY KEY, passwort TEXT);\n"
        "INSERT INTO kennwort (passwort) VALUES ('#');\n"
        "INSERT INTO Haupt (name) VALUES ('Bank');\n");
    for (int start = 0; start < 2; ++start) {
        store::Engine engine{programKey()};
        store::Database database = store::openStoreAtStartup(engine);
        EXPECT_EQ(database.connection().queryInt64("SELECT count(*) FROM Haupt"), 1);
    }
    EXPECT_NE(runShell("PRAGMA key = 'ruth5071';\nSELECT name FROM Haupt;\n").find("Bank"),
              std::string::npos);
}

// The shell kept running with a transaction open, as a user at its prompt would leave it.
class OpenShell {
  public:
    OpenShell() {
        int input[2];
        int output[2];
        if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "no pipe for the shell";
            return;
        }
        child_ = ::fork();
        if (child_ == 0) {
            ::dup2(input[0], STDIN_FILENO);
            ::dup2(output[1], STDOUT_FILENO);
            ::dup2(output[1], STDERR_FILENO);
            ::execlp("sqlcipher", "sqlcipher", "Merkbox.mdb", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(input[0]);
        ::close(output[1]);
        input_ = input[1];
        output_ = output[0];
    }
    OpenShell(const OpenShell&) = delete;
    OpenShell& operator=(const OpenShell&) = delete;
    ~OpenShell() { finish(); }

    void send(const std::string& commands) const {
        ASSERT_EQ(::write(input_, commands.data(), commands.size()),
                  static_cast<ssize_t>(commands.size()));
    }

    // Closes the shell's input and returns everything it printed.
    std::string finish() {
        std::string printed;
        if (input_ >= 0) {
            ::close(input_);
            input_ = -1;
        }
        if (output_ >= 0) {
            char buffer[512];
            ssize_t got = 0;
            while ((got = ::read(output_, buffer, sizeof buffer)) > 0) {
                printed.append(buffer, static_cast<std::size_t>(got));
            }
            ::close(output_);
            output_ = -1;
        }
        if (child_ > 0) {
            ::waitpid(child_, nullptr, 0);
            child_ = -1;
        }
        return printed;
    }

  private:
    pid_t child_ = -1;
    int input_ = -1;
    int output_ = -1;
};

// Whether the shell has changed a page: its journal then holds the page's old content.
bool journalWritten() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        std::error_code error;
        if (std::filesystem::file_size("Merkbox.mdb-journal", error) > 0 && !error) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// A start while the shell is in the middle of a transaction never replaces the store under it:
// the shell's COMMIT succeeds afterwards and its change is in the file, whichever journal mode
// the shell uses.
class ShellTransactionAtStartupTest : public TempWorkingDirTest,
                                      public ::testing::WithParamInterface<std::string> {};

TEST_P(ShellTransactionAtStartupTest, ShellsCommitLandsInTheStore) {
    writeStore("Merkbox.mdb", {{"Bank", "1", "2"}, {"Mail", "3", "4"}});
    OpenShell shell;
    shell.send(
        "PRAGMA key = 'ruth5071';\nPRAGMA kdf_iter = " + std::to_string(kTestDerivationRounds) +
        ";\n.timeout 5000\nPRAGMA journal_mode = " + GetParam() +
        ";\nBEGIN IMMEDIATE;\nUPDATE Haupt SET name = 'Shell' WHERE id = 1;\n");
    ASSERT_TRUE(journalWritten());
    {
        store::Engine engine{testKey()};
        store::Database database = store::openStoreAtStartup(engine);
        EXPECT_EQ(database.connection().queryInt64("SELECT count(*) FROM Haupt"), 2);
    }
    shell.send("COMMIT;\n");
    const std::string printed = shell.finish();
    EXPECT_EQ(printed.find("rror"), std::string::npos) << printed;
    EXPECT_EQ(readNames("Merkbox.mdb"), (std::vector<FieldValue>{"Shell", "Mail"}));
    // The store is whole, and the next start compacts it as usual.
    store::Engine engine{testKey()};
    store::openStoreAtStartup(engine);
    EXPECT_EQ(readNames("Merkbox.mdb"), (std::vector<FieldValue>{"Shell", "Mail"}));
}

INSTANTIATE_TEST_SUITE_P(JournalModes, ShellTransactionAtStartupTest,
                         ::testing::Values("DELETE", "PERSIST"));

}  // namespace
}  // namespace merkbox::testing
