#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "session/new_password.h"
#include "session/session.h"
#include "store/backups.h"
#include "store/list_mac.h"
#include "store/schema.h"
#include "support/store_fixture.h"
#include "support/temp_working_dir.h"

// The workflows a window or a command line runs on the store, through a session alone.

namespace merkbox::testing {
namespace {

using namespace std::chrono_literals;

const std::vector<Entry> kEntries = {{"Bank", "DE00 1234", "4711"}, {"Mail", "anna", "pw"}};

class SessionTest : public TempWorkingDirTest {
  protected:
    SessionTest() { session.vault().setCostForTests(kTestCost); }

    // The stored password record, read afresh as the password windows read it.
    std::string storedRecord() {
        session.passwords().Refresh();
        const FieldValue value =
            session.passwords().Recordset().Fields(std::string(store::kPasswordField)).Value();
        EXPECT_TRUE(value.has_value());
        return value.value_or("");
    }

    session::Session session{testEngine()};
};

TEST_F(SessionTest, FirstPasswordOnAFreshStoreOpensItsEntriesToThatPasswordOnly) {
    const store::Database database = session.open();
    ASSERT_EQ(storedRecord(), "#");
    session.saveFirstPassword("Anfang1");
    EXPECT_TRUE(session.vault().unlocked());
    EXPECT_TRUE(passwordOpens("Merkbox.mdb", "Anfang1"));

    // Another run of the program: a session of its own on the same folder.
    session::Session next(testEngine());
    const store::Database nextDatabase = next.open();
    session.lock();
    const std::string record = storedRecord();
    EXPECT_FALSE(next.unlock(record, "Anfang2"));
    EXPECT_FALSE(next.vault().unlocked());
    EXPECT_TRUE(next.unlock(record, "Anfang1"));
    EXPECT_TRUE(next.vault().unlocked());
}

TEST_F(SessionTest, TheUnlockedPasswordIsTestedWithoutTouchingTheVault) {
    writeStore("Merkbox.mdb", kEntries);
    const store::Database database = session.open();
    EXPECT_FALSE(session.isUnlockedPassword(std::string(kMasterPassword)));
    ASSERT_TRUE(session.unlock(storedRecord(), kMasterPassword));
    const std::string verifier = session.vault().verifier();
    EXPECT_TRUE(session.isUnlockedPassword(std::string(kMasterPassword)));
    EXPECT_FALSE(session.isUnlockedPassword("Falsch"));
    EXPECT_TRUE(session.vault().unlocked());
    EXPECT_EQ(session.vault().verifier(), verifier);
}

TEST_F(SessionTest, UnlockedStoreOfTheFirstFormatIsCheckedThenUpgradedWithoutLoss) {
    writeFirstFormatStore("Merkbox.mdb", kEntries);
    const store::Database database = session.open();
    ASSERT_TRUE(session.unlock(storedRecord(), kMasterPassword));

    const store::SealCheck seals = session.checkSeals();
    EXPECT_EQ(seals.sealed, 4);
    EXPECT_EQ(seals.broken, 0);
    EXPECT_EQ(session.checkListMac().result, store::ListMacCheck::Result::Missing);

    session.upgrade(kMasterPassword);
    EXPECT_EQ(session.checkListMac().result, store::ListMacCheck::Result::Matches);
    EXPECT_EQ(session.checkSeals().broken, 0);
    EXPECT_EQ(readEntries("Merkbox.mdb"), kEntries);
}

TEST_F(SessionTest, ChangedPasswordOpensEveryEntryAndTheOldOneNothing) {
    writeStore("Merkbox.mdb", kEntries);
    const store::Database database = session.open();
    ASSERT_TRUE(session.unlock(storedRecord(), kMasterPassword));
    session.changePassword("Wechsel9");
    EXPECT_EQ(readEntries("Merkbox.mdb", "Wechsel9"), kEntries);
    EXPECT_FALSE(passwordOpens("Merkbox.mdb", kMasterPassword));
    EXPECT_EQ(session.checkListMac().result, store::ListMacCheck::Result::Matches);
}

// The way back from a forgotten new password: before each change, the newest generation holds
// the store as it was, under the password it had.
TEST_F(SessionTest, APasswordChangeIsPrecededByAGenerationUnderTheOldPassword) {
    writeStore("Merkbox.mdb", kEntries);
    std::chrono::local_seconds now = std::chrono::local_days{2026y / 3 / 2} + 9h;
    session.engine().setClock([&now] { return now; });
    const store::Database database = session.open();
    ASSERT_TRUE(session.unlock(storedRecord(), kMasterPassword));
    for (const char* password : {"Wechsel9", "Dritte77"}) {
        const std::string before =
            password == std::string("Wechsel9") ? kMasterPassword : "Wechsel9";
        now += std::chrono::minutes{1};
        session.changePassword(password);
        const auto generations = store::listGenerations("Merkbox.mdb");
        ASSERT_FALSE(generations.empty());
        const auto newest = std::filesystem::path("Merkbox-Sicherungen") / generations[0].file;
        EXPECT_TRUE(passwordOpens(newest, before)) << password;
        EXPECT_FALSE(passwordOpens(newest, password));
        EXPECT_EQ(readEntries(newest, before), kEntries);
        EXPECT_EQ(readEntries("Merkbox.mdb", password), kEntries);
    }
    EXPECT_EQ(filesIn("."), std::vector<std::string>{"Merkbox.mdb"});
}

TEST_F(SessionTest, WithoutItsGenerationThePasswordStaysAsItWas) {
    writeStore("Merkbox.mdb", kEntries);
    const store::Database database = session.open();
    ASSERT_TRUE(session.unlock(storedRecord(), kMasterPassword));
    std::filesystem::remove_all("Merkbox-Sicherungen");
    writeBytes("Merkbox-Sicherungen", "kein Ordner");
    EXPECT_THROW(session.changePassword("Wechsel9"), store::StoreError);
    EXPECT_TRUE(passwordOpens("Merkbox.mdb", kMasterPassword));
    EXPECT_TRUE(session.isUnlockedPassword(kMasterPassword));
}

TEST_F(SessionTest, RereadingTheCurrentEntryShowsWhatTheStoreHoldsNow) {
    writeStore("Merkbox.mdb", kEntries);
    const store::Database database = session.open();
    session.entries().Refresh();
    store::RecordSet& entries = session.entries().Recordset();
    entries.MoveNext();
    ASSERT_EQ(entries.Fields(0).Value(), FieldValue("Mail"));
    executeSql("Merkbox.mdb", "UPDATE Haupt SET name = 'Post' WHERE name = 'Mail'");
    session.rereadCurrentEntry();
    EXPECT_EQ(entries.Fields(0).Value(), FieldValue("Post"));
}

std::vector<Entry> entriesThroughTheSession(session::Session& session,
                                            std::vector<bool>* complete = nullptr) {
    std::vector<Entry> entries;
    session.forEachEntry([&](const store::PlainEntry& entry, bool whole) {
        entries.push_back(Entry{entry.name, entry.account, entry.pin});
        if (complete != nullptr) {
            complete->push_back(whole);
        }
    });
    return entries;
}

TEST_F(SessionTest, AddedEntriesAreStoredLikeTypedOnesWithTheListMac) {
    writeStore("Merkbox.mdb", kEntries);
    const store::Database database = session.open();
    ASSERT_TRUE(session.unlock(storedRecord(), kMasterPassword));
    const std::vector<std::int64_t> keys =
        session.addEntries({{"Club", "Mitglied 7", "1234"}, {"Notiz", std::nullopt, "nur PIN"}});
    EXPECT_EQ(keys, (std::vector<std::int64_t>{3, 4}));

    std::vector<Entry> expected = kEntries;
    expected.push_back({"Club", "Mitglied 7", "1234"});
    // A field given no value is sealed empty, as the windows store an empty box.
    expected.push_back({"Notiz", "", "nur PIN"});
    // Each seal is bound to its own entry: another program reads them as the windows do.
    EXPECT_EQ(readEntries("Merkbox.mdb"), expected);
    EXPECT_EQ(entriesThroughTheSession(session), expected);
    EXPECT_EQ(session.checkSeals().unreadable(), 0);
    EXPECT_EQ(session.checkListMac().result, store::ListMacCheck::Result::Matches);
}

TEST_F(SessionTest, AddingStoresAllEntriesOrNone) {
    writeStore("Merkbox.mdb", kEntries);
    const store::Database database = session.open();
    ASSERT_TRUE(session.unlock(storedRecord(), kMasterPassword));
    // Another program refuses the second entry, after the first is written.
    executeSql("Merkbox.mdb",
               "CREATE TRIGGER refuse BEFORE UPDATE ON Haupt WHEN NEW.name = 'Zwei' "
               "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    const std::string before = fileBytes("Merkbox.mdb");
    EXPECT_THROW(session.addEntries({{"Eins", "1", "1"}, {"Zwei", "2", "2"}}), store::StoreError);
    EXPECT_EQ(fileBytes("Merkbox.mdb"), before);

    session.lock();
    EXPECT_EQ(causeOf([&] {
                  session.addEntries({{"Drei", "3", "3"}});
              }),
              store::StoreErrorCause::VaultLocked);
    EXPECT_EQ(fileBytes("Merkbox.mdb"), before);
}

TEST_F(SessionTest, ReadingEveryEntryLeavesTheShownOneCurrentAndEmptiesAValueThatDoesNotOpen) {
    writeStore("Merkbox.mdb", kEntries);
    const store::Database database = session.open();
    ASSERT_TRUE(session.unlock(storedRecord(), kMasterPassword));
    session.entries().Refresh();
    session.entries().Recordset().MoveNext();
    EXPECT_EQ(entriesThroughTheSession(session), kEntries);
    EXPECT_EQ(session.entries().Recordset().Fields(0).Value(), FieldValue("Mail"));

    // As the windows show it: that field empty, every other value as it is, the entry named.
    alterStoredValue("Merkbox.mdb", "pin", "Mail");
    std::vector<bool> complete;
    std::vector<Entry> expected = kEntries;
    expected[1].pin = std::nullopt;
    EXPECT_EQ(entriesThroughTheSession(session, &complete), expected);
    EXPECT_EQ(complete, (std::vector<bool>{true, false}));
}

// A command opens the store as it is and keeps only the key derived for it, as the windows' start
// does: the database password goes, and the command goes on with every step it takes.
TEST_F(SessionTest, OpeningForACommandForgetsTheDatabasePassword) {
    writeStore("Merkbox.mdb", kEntries);
    const store::Database database = session.openExisting();
    EXPECT_TRUE(session.engine().databaseKey().passwordForgotten());
    const session::UnlockOutcome outcome = session.unlockStore(kMasterPassword);
    ASSERT_EQ(outcome.result, session::UnlockResult::Unlocked);
    session.keepBackup();
    session.addEntries({{"Club", "7", "x"}});
    EXPECT_EQ(entriesThroughTheSession(session).size(), kEntries.size() + 1);
    EXPECT_EQ(session.engine().databaseKey().derivations(), 1);
}

// A password's length as the windows' boxes count it, in UTF-16 code units; nothing for what no
// box can hold.
TEST(PasswordLengthTest, CountsAsTheBoxesCountAndRefusesWhatTheyCannotHold) {
    const std::vector<std::pair<std::string, std::optional<int>>> cases = {
        {"", 0},
        {"abc", 3},
        {"äöü", 3},
        {"🔑", 2},
        {"a🔑b", 4},
        {std::string("a\0b", 3), std::nullopt},
        {"p\xe4ss", std::nullopt},           // Latin-1
        {"\xC0\xAF", std::nullopt},          // an overlong slash
        {"\xE0\x80\xAF", std::nullopt},      // the same in three bytes
        {"\xED\xA0\x80", std::nullopt},      // a surrogate
        {"\xF4\x90\x80\x80", std::nullopt},  // past U+10FFFF
        {"\xE2\x82", std::nullopt},          // cut short
        {"\x80", std::nullopt},              // a continuation byte alone
    };
    for (const auto& [text, length] : cases) {
        EXPECT_EQ(session::lengthAsTyped(text), length) << ::testing::PrintToString(text);
    }
}

}  // namespace
}  // namespace merkbox::testing
