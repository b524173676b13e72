#include <gtest/gtest.h>

#include <cstdio>
#include <string>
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
        "Haupt;\nSELECT name FROM Haupt ORDER BY id LIMIT 1;\n");
    EXPECT_NE(output.find("ok\n"), std::string::npos) << output;
    EXPECT_NE(output.find("count 200\n"), std::string::npos) << output;
    EXPECT_NE(output.find("Eintrag 100\n"), std::string::npos) << output;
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

}  // namespace
}  // namespace merkbox::testing
