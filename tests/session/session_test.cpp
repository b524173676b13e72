#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session/session.h"
#include "store/list_mac.h"
#include "store/schema.h"
#include "support/store_fixture.h"
#include "support/temp_working_dir.h"

// The workflows a window or a command line runs on the store, through a session alone.

namespace merkbox::testing {
namespace {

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

TEST_F(SessionTest, OpensTestsAPasswordWithoutUnlocking) {
    writeStore("Merkbox.mdb", kEntries);
    const store::Database database = session.open();
    const std::string record = storedRecord();
    EXPECT_TRUE(session::Session::opens(record, kMasterPassword));
    EXPECT_FALSE(session::Session::opens(record, "Falsch"));
    EXPECT_FALSE(session.vault().unlocked());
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

}  // namespace
}  // namespace merkbox::testing
