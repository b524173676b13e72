#include <gtest/gtest.h>

#include <cstdlib>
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
    store::Engine engine;
    try {
        store::openStoreAtStartup(engine, store::DatabaseKey::fromEnvironment());
        return true;
    } catch (const store::StoreError& error) {
        EXPECT_EQ(error.cause(), store::StoreErrorCause::CannotDecrypt);
        return false;
    }
}

TEST_F(DatabaseKeyTest, UnsetOrEmptySettingSelectsTheProgramsDefault) {
    writeStore("Merkbox.mdb", {}, std::string("pw"), testKey());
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
    EXPECT_EQ(causeOf([] { readPassword("Merkbox.mdb", testKey()); }),
              store::StoreErrorCause::CannotDecrypt);
}

TEST_F(DatabaseKeyTest, NoErrorTextContainsTheKey) {
    writeStore("Merkbox.mdb", {}, std::string("pw"), store::DatabaseKey(kOtherPassword));
    const std::vector<std::string> keys = {"ruth5071", kOtherPassword};
    for (const std::string& key : {std::string("ruth5071"), std::string("falsch")}) {
        store::Engine engine;
        try {
            store::openStoreAtStartup(engine, store::DatabaseKey(key));
            ADD_FAILURE() << "the store opened with a wrong key";
        } catch (const store::StoreError& error) {
            for (const std::string& secret : keys) {
                EXPECT_EQ(std::string(error.what()).find(secret), std::string::npos);
            }
        }
    }
}

}  // namespace
}  // namespace merkbox::testing
