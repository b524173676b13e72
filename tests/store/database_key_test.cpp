#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "store/database_key.h"
#include "store/engine.h"
#include "store/startup.h"
#include "support/store_fixture.h"
#include "support/temp_working_dir.h"

namespace merkbox::testing {
namespace {

constexpr const char* kOtherPassword = "Anderer-Schlüssel-42";

class DatabaseKeyTest : public TempWorkingDirTest {
  protected:
    void TearDown() override {
        ::unsetenv(store::kDatabasePasswordVariable);
        TempWorkingDirTest::TearDown();
    }
};

// Opens the store with the key the setting gives and reports whether it could be read.
bool opensWithSetting() {
    store::Engine engine{store::DatabaseKey::fromEnvironment()};
    try {
        store::openStoreAtStartup(engine);
        return true;
    } catch (const store::StoreError& error) {
        EXPECT_EQ(error.cause(), store::StoreErrorCause::CannotDecrypt);
        return false;
    }
}

TEST_F(DatabaseKeyTest, UnsetOrEmptySettingSelectsTheProgramsDefault) {
    writeStore("Merkbox.mdb", {}, std::string("pw"), programKey());
    ::unsetenv(store::kDatabasePasswordVariable);
    EXPECT_TRUE(opensWithSetting());
    ::setenv(store::kDatabasePasswordVariable, "", 1);
    EXPECT_TRUE(opensWithSetting());
}

TEST_F(DatabaseKeyTest, SettingReplacesTheDefault) {
    writeStore("Merkbox.mdb", {}, std::string("pw"), store::DatabaseKey(kOtherPassword));
    EXPECT_FALSE(opensWithSetting());
    ::setenv(store::kDatabasePasswordVariable, kOtherPassword, 1);
    EXPECT_TRUE(opensWithSetting());
}

TEST_F(DatabaseKeyTest, FreshStoreIsMadeWithTheSetKey) {
    ::setenv(store::kDatabasePasswordVariable, kOtherPassword, 1);
    EXPECT_TRUE(opensWithSetting());
    EXPECT_EQ(readPassword("Merkbox.mdb", store::DatabaseKey(kOtherPassword)),
              std::optional<std::string>("#"));
    EXPECT_EQ(causeOf([] { readPassword("Merkbox.mdb", programKey()); }),
              store::StoreErrorCause::CannotDecrypt);
}

// Reads the setting as the program does and reports whether it left the environment, and with it
// its bytes where the environment held them.
bool settingIsTakenOut() {
    const char* value = std::getenv(store::kDatabasePasswordVariable);
    const std::size_t length = std::strlen(value);
    const store::DatabaseKey key = store::DatabaseKey::fromEnvironment();
    // The environment's texts are never freed, so the old place can still be read.
    const bool wiped = std::all_of(value, value + length, [](char byte) { return byte == '\0'; });
    return std::getenv(store::kDatabasePasswordVariable) == nullptr && wiped;
}

[[noreturn]] void takeSettingGivenAtStart() {
    std::exit(settingIsTakenOut() ? 0 : 1);
}

TEST_F(DatabaseKeyTest, ASettingMadeWhileRunningLeavesTheEnvironmentOverwritten) {
    ::setenv(store::kDatabasePasswordVariable, kOtherPassword, 1);
    EXPECT_TRUE(settingIsTakenOut());
}

TEST_F(DatabaseKeyTest, ASettingGivenAtStartLeavesTheEnvironmentOverwritten) {
    // The process started for the check has the value from its start, on its stack, as the
    // program has; there the setting already exists and is left as it is.
    ::setenv(store::kDatabasePasswordVariable, kOtherPassword, 0);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(takeSettingGivenAtStart(), ::testing::ExitedWithCode(0), "");
}

TEST_F(DatabaseKeyTest, NoErrorTextContainsTheKey) {
    writeStore("Merkbox.mdb", {}, std::string("pw"), store::DatabaseKey(kOtherPassword));
    const std::vector<std::string> keys = {"ruth5071", kOtherPassword};
    for (const std::string& key : {std::string("ruth5071"), std::string("falsch")}) {
        store::Engine engine{store::DatabaseKey(key)};
        try {
            store::openStoreAtStartup(engine);
            ADD_FAILURE() << "the store opened with a wrong key";
        } catch (const store::StoreError& error) {
            for (const std::string& secret : keys) {
                EXPECT_EQ(std::string(error.what()).find(secret), std::string::npos);
            }
        }
    }
}

// The derivation is the costly part of opening; a start opens the store several times (the
// compaction's source, its copy and the check of the copy, then the store itself).
TEST_F(DatabaseKeyTest, StartupDerivesTheKeyOnce) {
    for (bool storeExists : {true, false}) {
        SCOPED_TRACE(storeExists ? "existing store" : "fresh store");
        std::filesystem::remove("Merkbox.mdb");
        // Generations of another store have another salt; opening them is a derivation each.
        std::filesystem::remove_all("Merkbox-Sicherungen");
        if (storeExists) {
            writeStore("Merkbox.mdb", {{"Bank", "DE00 1234", "4711"}}, std::string(kMasterPassword),
                       programKey());
        }
        store::Engine engine{programKey()};
        store::openStoreAtStartup(engine);
        EXPECT_EQ(engine.databaseKey().derivations(), 1);
        EXPECT_EQ(readEntries("Merkbox.mdb", kMasterPassword, programKey()).size(),
                  storeExists ? 1U : 0U);
    }
}

TEST_F(DatabaseKeyTest, RawKeyIsDerivedPerSalt) {
    store::DatabaseKey key("pw");
    store::DatabaseKey::Salt first{};
    store::DatabaseKey::Salt second{};
    second[0] = 1;
    const std::string firstKey(key.rawKey(first).view());
    const std::string secondKey(key.rawKey(second).view());
    EXPECT_NE(firstKey.substr(0, 66), secondKey.substr(0, 66));
    EXPECT_EQ(firstKey.substr(66), "00000000000000000000000000000000'");
    EXPECT_EQ(secondKey.substr(66), "01000000000000000000000000000000'");
    EXPECT_EQ(key.derivations(), 2);
    EXPECT_EQ(std::string(key.rawKey(second).view()), secondKey);
    EXPECT_EQ(key.derivations(), 2);
    EXPECT_NE(std::string(store::DatabaseKey("pw2").rawKey(first).view()), firstKey);
}

}  // namespace
}  // namespace merkbox::testing
