/*
 * Tests that each entry of a store carries an identity and an ancestry of versions in
 * entry_origin, and that a deleted entry leaves a record in deleted_entry. Each test writes
 * "Merkbox.mdb" with the fixture helpers, opens it through EditedStore to unlock and edit it, and
 * reads the stored rows back with storedOrigins or storedDeletionRecords. The cases cover the
 * upgrade of a store written before identities, changes, deletes, adds, the list MAC over these
 * tables, a new master password, and a store whose list fails its check.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "store/entry_origin.h"
#include "store/list_mac.h"
#include "store/master_password.h"
#include "support/merge_fixture.h"
#include "support/store_fixture.h"
#include "support/temp_working_dir.h"

namespace merkbox::testing {
namespace {

// Two entries, so that identities and ancestries can be compared with each other.
const std::vector<Entry> kOriginEntries = {{"Bank", "DE00 1234", "4711"}, {"Mail", "anna", "pw"}};

class EntryOriginTest : public TempWorkingDirTest {};

TEST_F(EntryOriginTest, AStoreOfAnEarlierVersionGetsIdentitiesAtItsUnlockAndKeepsThem) {
    writeStoreBeforeIdentities("Merkbox.mdb", kOriginEntries);
    { EditedStore opened("Merkbox.mdb"); }
    const std::vector<store::Origin> origins = storedOrigins("Merkbox.mdb");
    ASSERT_EQ(origins.size(), 2u);
    EXPECT_NE(origins[0].identity, origins[1].identity);
    // A newly given identity starts with a single version in its ancestry.
    EXPECT_EQ(origins[0].ancestry.size(), 1u);
    EXPECT_NE(origins[0].ancestry, origins[1].ancestry);

    const std::string upgraded = fileBytes("Merkbox.mdb");
    { EditedStore again("Merkbox.mdb"); }
    // EXPECT_TRUE over == keeps a failure from printing both files' bytes; equal bytes show that
    // the second unlock wrote nothing.
    EXPECT_TRUE(fileBytes("Merkbox.mdb") == upgraded) << "a second unlock wrote the store";
    EXPECT_EQ(readEntries("Merkbox.mdb"), kOriginEntries);
}

TEST_F(EntryOriginTest, AChangeAddsItsVersionToTheAncestryAndTheIdentityStays) {
    writeStore("Merkbox.mdb", kOriginEntries);
    EditedStore opened("Merkbox.mdb");
    const store::Origin before = storedOrigins("Merkbox.mdb")[0];
    opened.change("Bank", {"Bank", "DE00 1234", "0815"});
    const store::Origin after = storedOrigins("Merkbox.mdb")[0];
    EXPECT_EQ(after.identity, before.identity);
    ASSERT_EQ(after.ancestry.size(), 2u);
    // The newest version comes first, so the version read before the change moves to index 1.
    EXPECT_EQ(after.ancestry[1], before.ancestry[0]);

    // Stored again as it is, it is the same version.
    opened.change("Bank", {"Bank", "DE00 1234", "0815"});
    EXPECT_EQ(storedOrigins("Merkbox.mdb")[0].ancestry, after.ancestry);

    // Twenty changes with distinct values give twenty new versions, more than the ancestry holds;
    // the oldest ones drop off and the length stays at kAncestryLength.
    for (int change = 0; change < 20; ++change) {
        opened.change("Bank", {"Bank", "DE00 1234", std::to_string(change)});
    }
    EXPECT_EQ(storedOrigins("Merkbox.mdb")[0].ancestry.size(), store::kAncestryLength);
}

TEST_F(EntryOriginTest, ADeleteLeavesTheIdentityAndTheVersionsButNoNameOrValue) {
    writeStore("Merkbox.mdb", kOriginEntries);
    EditedStore opened("Merkbox.mdb");
    const store::Origin bank = storedOrigins("Merkbox.mdb")[0];
    opened.remove("Bank");
    const std::vector<std::string> records = storedDeletionRecords("Merkbox.mdb");
    ASSERT_EQ(records.size(), 1u);
    // The record is the identity and the ancestry text joined by "|", with no name or value of the
    // entry.
    EXPECT_EQ(records[0], bank.identity + "|" + store::ancestryText(bank.ancestry));
    // The entry's origin row goes with the entry.
    EXPECT_EQ(storedOrigins("Merkbox.mdb").size(), 1u);
}

TEST_F(EntryOriginTest, AnAddedEntryGetsANewIdentity) {
    writeStore("Merkbox.mdb", kOriginEntries);
    EditedStore opened("Merkbox.mdb");
    opened.add({"Club", "k", "1"});
    const std::vector<store::Origin> origins = storedOrigins("Merkbox.mdb");
    ASSERT_EQ(origins.size(), 3u);
    EXPECT_NE(origins[2].identity, origins[0].identity);
    EXPECT_NE(origins[2].identity, origins[1].identity);
}

// The list MAC covers every identity, ancestry and deletion record: a merge must not be made to
// take a deletion or a version that this program did not write.
TEST_F(EntryOriginTest, TheListMacCoversIdentitiesAncestriesAndDeletions) {
    // Each edit is a list of statements run in order: flip the first character of entry 1's
    // ancestry, overwrite its identity, forge a deletion record, empty the deletion records, drop
    // entry 2's origin, or drop all three tables.
    const std::vector<std::vector<std::string>> edits = {
        {"UPDATE entry_origin SET ancestry = CASE WHEN substr(ancestry, 1, 1) = '0' THEN '1' "
         "ELSE '0' END || substr(ancestry, 2) WHERE entry = 1"},
        {"UPDATE entry_origin SET identity = 'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa' WHERE entry = 1"},
        {"INSERT INTO deleted_entry (identity, ancestry) SELECT identity, ancestry FROM "
         "entry_origin WHERE entry = 2"},
        {"DELETE FROM deleted_entry"},
        {"DELETE FROM entry_origin WHERE entry = 2"},
        {"DROP TABLE deleted_entry", "DROP TABLE entry_origin", "DROP TABLE history_key"},
    };
    for (const std::vector<std::string>& edit : edits) {
        SCOPED_TRACE(edit.front());
        writeStore("Merkbox.mdb", kOriginEntries);
        {
            // Adding and removing "Club" leaves one deletion record, so that emptying
            // deleted_entry has something to take away.
            EditedStore opened("Merkbox.mdb");
            opened.add({"Club", "k", "1"});
            opened.remove("Club");
        }
        for (const std::string& statement : edit) {
            executeSql("Merkbox.mdb", statement);
        }
        EditedStore opened("Merkbox.mdb");
        // The tables are changed outside the program, so every edit must make the list MAC check
        // report a change.
        EXPECT_TRUE(store::checkListMac(opened.connection(), opened.vault()).changed());
        // Removed so that the next edit starts from a newly written store.
        std::filesystem::remove("Merkbox.mdb");
    }
}

TEST_F(EntryOriginTest, ANewMasterPasswordKeepsTheVersionsComparable) {
    writeStore("Merkbox.mdb", kOriginEntries);
    EditedStore opened("Merkbox.mdb");
    const std::vector<store::Origin> before = storedOrigins("Merkbox.mdb");
    store::changePassword(opened.connection(), opened.vault(), "Anderes");
    // Storing Mail again with its same values, under the new password, must leave every identity
    // and ancestry as before, and the list MAC must match under the new password.
    opened.change("Mail", {"Mail", "anna", "pw"});
    EXPECT_EQ(storedOrigins("Merkbox.mdb"), before);
    EXPECT_FALSE(store::checkListMac(opened.connection(), opened.vault()).changed());
}

TEST_F(EntryOriginTest, AStoreWhoseListFailsItsCheckGetsNoIdentitiesUntilItIsSaved) {
    writeStoreBeforeIdentities("Merkbox.mdb", kOriginEntries);
    // The name is changed without the list MAC, so the list fails its check at the next unlock.
    executeSql("Merkbox.mdb", "UPDATE Haupt SET name = 'Bonk' WHERE name = 'Bank'");
    EditedStore opened("Merkbox.mdb");
    // While the list fails its check, no identities are written.
    EXPECT_FALSE(store::holdsOrigins(opened.connection()));
    opened.add({"Club", "k", "1"});
    { EditedStore again("Merkbox.mdb"); }
    // The add saved and sealed the list, so the next unlock gives all three entries their origins.
    EXPECT_EQ(storedOrigins("Merkbox.mdb").size(), 3u);
}

}  // namespace
}  // namespace merkbox::testing
