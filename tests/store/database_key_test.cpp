#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "secret/secret_memory.h"
#include "store/connection.h"
#include "store/database_key.h"
#include "store/engine.h"
#include "store/startup.h"
#include "support/memory_scan.h"
#include "support/store_fixture.h"
#include "support/temp_working_dir.h"

// g++ and clang tell an AddressSanitizer build in different ways.
#if defined(__SANITIZE_ADDRESS__)
#define MERKBOX_KEY_TEST_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MERKBOX_KEY_TEST_UNDER_ASAN 1
#endif
#endif
#ifndef MERKBOX_KEY_TEST_UNDER_ASAN
#define MERKBOX_KEY_TEST_UNDER_ASAN 0
#endif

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

// A file with its own salt (every generation of an earlier version, a store rebuilt in the
// sqlcipher shell) is a derivation of its own; one opened again is not.
TEST_F(DatabaseKeyTest, TheKeyOfEverySaltMetIsKept) {
    store::DatabaseKey key("pw", kTestDerivationRounds);
    store::DatabaseKey::Salt first{};
    store::DatabaseKey::Salt second{};
    second[0] = 1;
    const std::string firstKey(key.rawKey(first).view());
    const std::string secondKey(key.rawKey(second).view());
    EXPECT_EQ(std::string(key.rawKey(first).view()), firstKey);
    EXPECT_EQ(std::string(key.rawKey(second).view()), secondKey);
    EXPECT_EQ(key.derivations(), 2);
    // A copy keeps them, as the engine's copy of the program's key does.
    const store::DatabaseKey copy(key);
    EXPECT_EQ(std::string(copy.rawKey(first).view()), firstKey);
    EXPECT_EQ(copy.derivations(), 0);
}

// Once the start is done the password goes; what the start opened still opens, and every other
// file is refused with its own cause, never taken for a damaged or foreign one.
TEST_F(DatabaseKeyTest, AfterThePasswordIsForgottenOnlyTheSaltsMetOpen) {
    writeStore("Merkbox.mdb", {{"Bank", "DE00 1234", "4711"}});
    // Made apart from the store, with a salt of its own, as an earlier version made its copies.
    writeStore("Andere.mdb", {{"Post", "anna", "pw"}});
    writeBytes("Leer.mdb", "");
    writeBytes("Kurz.mdb", "12345678");
    store::Engine engine{testKey()};
    store::openStoreAtStartup(engine);
    engine.forgetDatabasePassword();
    const store::DatabaseKey& key = engine.databaseKey();
    EXPECT_TRUE(key.passwordForgotten());
    EXPECT_EQ(store::Connection("Merkbox.mdb", key).queryInt64("SELECT count(*) FROM Haupt"), 1);
    EXPECT_EQ(
        engine.OpenDatabase("Merkbox.mdb").connection().queryInt64("SELECT count(*) FROM Haupt"),
        1);
    for (const char* file : {"Andere.mdb", "Leer.mdb", "Kurz.mdb"}) {
        SCOPED_TRACE(file);
        const std::string before = fileBytes(file);
        try {
            store::Connection connection(file, key);
            ADD_FAILURE() << "opened without a key derived for it";
        } catch (const store::StoreError& error) {
            EXPECT_EQ(error.cause(), store::StoreErrorCause::KeyForgotten);
            EXPECT_EQ(std::string(error.what()).find(kTestDatabasePassword), std::string::npos);
        }
        EXPECT_EQ(fileBytes(file), before);
    }
    EXPECT_EQ(key.derivations(), 1);
    // A later run, with the password, opens the other file as before.
    EXPECT_EQ(readNames("Andere.mdb"), std::vector<FieldValue>{"Post"});
}

// The database password of this test, masked; see MaskedText.
MaskedText maskedDatabasePassword() {
    return MaskedText{{0x3e, 0x90, 0x5b, 0xc1, 0x07, 0x6a, 0xd2, 0x44, 0x19, 0xaf, 0x73, 0x28},
                      {0x79, 0xf5, 0x38, 0xa4, 0x6a, 0x0f, 0xbb, 0x1d, 0x4c, 0xca, 0x5e, 0x19}};
}

// Opens a store with a key of the masked password, as the program opens its store at start, and
// forgets the password; the password exists unmasked only inside the key and for the moment
// the key is made. Leaves with 0 when the scan found the password before the wipe and not after
// it, else names where it lies.
[[noreturn]] void forgetAndScan() {
    const MaskedText password = maskedDatabasePassword();
    std::vector<MemoryFinding> before;
    std::vector<MemoryFinding> after;
    {
        std::unique_ptr<store::Engine> engine;
        {
            secret::SecretString plain;
            for (std::size_t i = 0; i < password.size(); ++i) {
                plain.push_back(password.at(i));
            }
            const store::DatabaseKey key(plain, kTestDerivationRounds);
            secret::wipe(plain);
            writeStore("Merkbox.mdb", {{"Bank", "DE00 1234", "4711"}}, std::string("pw"), key);
            engine = std::make_unique<store::Engine>(key);
        }
        store::Database database = store::openStoreAtStartup(*engine);
        before = findInOwnMemory(password);
        engine->forgetDatabasePassword();
        after = findInOwnMemory(password);
        // The store still opens with what the key kept.
        store::Database again = engine->OpenDatabase("Merkbox.mdb");
        if (again.connection().queryInt64("SELECT count(*) FROM Haupt") != 1) {
            std::exit(3);
        }
    }
    if (before.empty()) {
        std::fprintf(stderr, "the scan did not find the password while the key held it\n");
        std::exit(2);
    }
    for (const MemoryFinding& finding : after) {
        std::fprintf(stderr, "a copy in %s, %s\n", finding.mapping.c_str(),
                     finding.encoding.c_str());
    }
    std::exit(after.empty() ? 0 : 1);
}

TEST_F(DatabaseKeyTest, ForgettingThePasswordLeavesNoCopyOfItInMemory) {
#if MERKBOX_KEY_TEST_UNDER_ASAN
    GTEST_SKIP() << "AddressSanitizer keeps freed blocks unchanged in its quarantine, to catch "
                    "their use, and its shadow memory spans terabytes that the scan would read";
#endif
    // In a process of its own, so that nothing another test did lies in the memory scanned.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(forgetAndScan(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace merkbox::testing
