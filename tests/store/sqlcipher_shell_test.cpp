#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "store/engine.h"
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
        store::Engine engine;
        store::openStoreAtStartup(engine, testKey());
    }
};

TEST_F(SqlcipherShellTest, OpensTheStoreWithTheDatabasePassword) {
    std::string output = runShell(
        "PRAGMA key = 'ruth5071';\n.tables\nSELECT '[' || passwort || ']' FROM kennwort;\n");
    EXPECT_NE(output.find("Haupt"), std::string::npos);
    EXPECT_NE(output.find("kennwort"), std::string::npos);
    EXPECT_NE(output.find("[#]"), std::string::npos);
}

TEST_F(SqlcipherShellTest, ReadsNothingWithoutThePassword) {
    std::string output = runShell(".tables\nSELECT passwort FROM kennwort;\n");
    EXPECT_EQ(output.find("Haupt"), std::string::npos);
    EXPECT_EQ(output.find("kennwort"), std::string::npos);
    EXPECT_NE(output.find("not a database"), std::string::npos);
}

}  // namespace
}  // namespace merkbox::testing
