#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "store/master_password.h"
#include "store/merge.h"
#include "support/case_name.h"
#include "support/merge_fixture.h"
#include "support/store_fixture.h"
#include "support/temp_working_dir.h"

namespace merkbox::testing {
namespace {

// What one side does to the entry "Bank" of the common store, or beside it.
enum class Edit {
    Keep,
    Change,       // a new PIN
    ChangeTwice,  // a new PIN, then another
    ChangeBack,   // a new PIN, then the old one again
    SameChange,   // the PIN both sides give it
    Rename,
    Delete,
    AddClub,     // a new entry "Club" with the same values on both sides
    AddOwnClub,  // a new entry "Club" with values of this side's own
};

const Entry kBase{"Bank", "DE01", "1111"};
const Entry kUntouched{"Mail", "anna", "pw"};

void applyEdit(EditedStore& store, Edit edit, const std::string& side) {
    switch (edit) {
        case Edit::Keep:
            break;
        case Edit::Change:
            store.change("Bank", {"Bank", "DE01", side});
            break;
        case Edit::ChangeTwice:
            store.change("Bank", {"Bank", "DE01", side + " first"});
            store.change("Bank", {"Bank", "DE01", side + " second"});
            break;
        case Edit::ChangeBack:
            store.change("Bank", {"Bank", "DE01", side});
            store.change("Bank", kBase);
            break;
        case Edit::SameChange:
            store.change("Bank", {"Bank", "DE01", "both"});
            break;
        case Edit::Rename:
            store.change("Bank", {"Konto", "DE01", "1111"});
            break;
        case Edit::Delete:
            store.remove("Bank");
            break;
        case Edit::AddClub:
            store.add({"Club", "k", "1"});
            break;
        case Edit::AddOwnClub:
            store.add({"Club", "k", side});
            break;
    }
}

struct MergeCase {
    std::string name;
    Edit ours;
    Edit theirs;
    std::vector<Entry> expected;  // beside the untouched entry, sorted
    store::MergeCounts counts;
};

Entry bank(const std::string& pin) {
    return {"Bank", "DE01", pin};
}
Entry keptBeside(const std::string& pin) {
    return {"Bank (2)", "DE01", pin};
}

// Each side edits a copy of one store; the other side's copy is merged into this side's. The
// three-way rule: a change on one side wins, a change on both keeps both, a delete goes through
// unless the other side changed the entry since, and nothing deleted comes back.
const std::vector<MergeCase> kMergeCases = {
    {"NothingChanged", Edit::Keep, Edit::Keep, {kBase}, {}},
    {"TheyChanged", Edit::Keep, Edit::Change, {bank("theirs")}, {.changed = 1}},
    {"TheyChangedTwice", Edit::Keep, Edit::ChangeTwice, {bank("theirs second")}, {.changed = 1}},
    {"TheyRenamed", Edit::Keep, Edit::Rename, {{"Konto", "DE01", "1111"}}, {.changed = 1}},
    {"TheyDeleted", Edit::Keep, Edit::Delete, {}, {.deleted = 1}},
    {"TheyAdded", Edit::Keep, Edit::AddClub, {kBase, {"Club", "k", "1"}}, {.added = 1}},
    {"WeChanged", Edit::Change, Edit::Keep, {bank("ours")}, {}},
    {"WeChangedTwice", Edit::ChangeTwice, Edit::Keep, {bank("ours second")}, {}},
    {"WeDeleted", Edit::Delete, Edit::Keep, {}, {}},
    {"WeAdded", Edit::AddClub, Edit::Keep, {kBase, {"Club", "k", "1"}}, {}},
    {"BothChanged",
     Edit::Change,
     Edit::Change,
     {bank("ours"), keptBeside("theirs")},
     {.keptTwice = 1}},
    {"WeChangedTheyChangedTwice",
     Edit::Change,
     Edit::ChangeTwice,
     {bank("ours"), keptBeside("theirs second")},
     {.keptTwice = 1}},
    {"WeChangedTwiceTheyChanged",
     Edit::ChangeTwice,
     Edit::Change,
     {bank("ours second"), keptBeside("theirs")},
     {.keptTwice = 1}},
    {"BothChangedTwice",
     Edit::ChangeTwice,
     Edit::ChangeTwice,
     {bank("ours second"), keptBeside("theirs second")},
     {.keptTwice = 1}},
    {"BothChangedAlike", Edit::SameChange, Edit::SameChange, {bank("both")}, {}},
    {"WeChangedTheyChangedBack", Edit::Change, Edit::ChangeBack, {bank("ours")}, {}},
    {"WeChangedBackTheyChanged", Edit::ChangeBack, Edit::Change, {bank("theirs")}, {.changed = 1}},
    {"WeChangedTheyDeleted", Edit::Change, Edit::Delete, {bank("ours")}, {}},
    {"WeChangedTwiceTheyDeleted", Edit::ChangeTwice, Edit::Delete, {bank("ours second")}, {}},
    {"WeDeletedTheyChanged", Edit::Delete, Edit::Change, {bank("theirs")}, {.added = 1}},
    {"WeDeletedTheyChangedTwice",
     Edit::Delete,
     Edit::ChangeTwice,
     {bank("theirs second")},
     {.added = 1}},
    {"WeDeletedTheyChangedBack", Edit::Delete, Edit::ChangeBack, {}, {}},
    {"BothDeleted", Edit::Delete, Edit::Delete, {}, {}},
    {"BothAddedAlike", Edit::AddClub, Edit::AddClub, {kBase, {"Club", "k", "1"}}, {}},
    {"BothAddedApart",
     Edit::AddOwnClub,
     Edit::AddOwnClub,
     {kBase, {"Club", "k", "ours"}, {"Club", "k", "theirs"}},
     {.added = 1}},
};

// A case's entries beside the untouched one, in the order sortedEntries gives.
std::vector<Entry> expectedEntries(const MergeCase& mergeCase) {
    std::vector<Entry> expected = mergeCase.expected;
    expected.push_back(kUntouched);
    std::sort(expected.begin(), expected.end(), [](const Entry& one, const Entry& other) {
        return std::tie(one.name, one.account, one.pin) <
               std::tie(other.name, other.account, other.pin);
    });
    return expected;
}

class MergeCasesTest : public TempWorkingDirTest,
                       public ::testing::WithParamInterface<MergeCase> {};

TEST_P(MergeCasesTest, FollowsTheThreeWayRule) {
    const MergeCase& mergeCase = GetParam();
    writeStore("Merkbox.mdb", {kBase, kUntouched});
    // The common store has its identities before the two copies part.
    { EditedStore common("Merkbox.mdb"); }
    std::filesystem::copy_file("Merkbox.mdb", "Other.mdb");
    {
        EditedStore theirs("Other.mdb");
        applyEdit(theirs, mergeCase.theirs, "theirs");
    }
    const std::string theirBytes = fileBytes("Other.mdb");
    EditedStore ours("Merkbox.mdb");
    applyEdit(ours, mergeCase.ours, "ours");

    EXPECT_EQ(ours.merge("Other.mdb"), mergeCase.counts);
    const std::vector<Entry> expected = expectedEntries(mergeCase);
    EXPECT_EQ(sortedEntries("Merkbox.mdb"), expected);
    EXPECT_TRUE(fileBytes("Other.mdb") == theirBytes) << "the merge wrote the other store";

    // Merged again, the other store brings nothing more: no deletion comes back, no entry twice.
    EXPECT_EQ(ours.merge("Other.mdb"), store::MergeCounts{});
    EXPECT_EQ(sortedEntries("Merkbox.mdb"), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, MergeCasesTest, ::testing::ValuesIn(kMergeCases), CaseName());

// Two copies of a store from before identities, each upgraded on its own computer, know each
// entry under two identities: the versions still tell which side changed it since.
const std::vector<MergeCase> kUpgradedApartCases = {
    {"NothingChanged", Edit::Keep, Edit::Keep, {kBase}, {}},
    {"TheyChangedAfterUpgradeApart", Edit::Keep, Edit::Change, {bank("theirs")}, {.changed = 1}},
    {"TheyChangedTwiceAfterUpgradeApart",
     Edit::Keep,
     Edit::ChangeTwice,
     {bank("theirs second")},
     {.changed = 1}},
    {"TheyRenamedAfterUpgradeApart",
     Edit::Keep,
     Edit::Rename,
     {{"Konto", "DE01", "1111"}},
     {.changed = 1}},
    {"WeChangedAfterUpgradeApart", Edit::Change, Edit::Keep, {bank("ours")}, {}},
    {"WeRenamedAfterUpgradeApart", Edit::Rename, Edit::Keep, {{"Konto", "DE01", "1111"}}, {}},
    {"BothChangedAfterUpgradeApart",
     Edit::Change,
     Edit::Change,
     {bank("ours"), keptBeside("theirs")},
     {.keptTwice = 1}},
    {"TheyDeletedAfterUpgradeApart", Edit::Keep, Edit::Delete, {}, {.deleted = 1}},
    {"WeChangedTheyDeletedAfterUpgradeApart", Edit::Change, Edit::Delete, {bank("ours")}, {}},
    {"WeDeletedTheyChangedAfterUpgradeApart",
     Edit::Delete,
     Edit::Change,
     {bank("theirs")},
     {.added = 1}},
};

class MergeUpgradedApartTest : public TempWorkingDirTest,
                               public ::testing::WithParamInterface<MergeCase> {};

TEST_P(MergeUpgradedApartTest, FollowsTheThreeWayRuleByVersions) {
    const MergeCase& mergeCase = GetParam();
    writeStoreBeforeIdentities("Merkbox.mdb", {kBase, kUntouched});
    std::filesystem::copy_file("Merkbox.mdb", "Other.mdb");
    {
        EditedStore theirs("Other.mdb");
        applyEdit(theirs, mergeCase.theirs, "theirs");
    }
    EditedStore ours("Merkbox.mdb");
    applyEdit(ours, mergeCase.ours, "ours");

    EXPECT_EQ(ours.merge("Other.mdb"), mergeCase.counts);
    const std::vector<Entry> expected = expectedEntries(mergeCase);
    EXPECT_EQ(sortedEntries("Merkbox.mdb"), expected);

    EXPECT_EQ(ours.merge("Other.mdb"), store::MergeCounts{});
    EXPECT_EQ(sortedEntries("Merkbox.mdb"), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, MergeUpgradedApartTest, ::testing::ValuesIn(kUpgradedApartCases),
                         CaseName());

class MergeTest : public TempWorkingDirTest {};

// Two copies of a store from before identities, each upgraded on its own computer, give each
// entry two identities: entries equal in name and values are still one entry.
TEST_F(MergeTest, CopiesUpgradedApartMakeNoDuplicatesAndCarryDeletions) {
    writeStoreBeforeIdentities("Merkbox.mdb", {kBase, kUntouched, {"Club", "k", "1"}});
    std::filesystem::copy_file("Merkbox.mdb", "Other.mdb");
    {
        EditedStore theirs("Other.mdb");
        theirs.remove("Club");
        theirs.add({"Neu", "n", "2"});
    }
    EditedStore ours("Merkbox.mdb");
    ours.change("Bank", bank("ours"));
    EXPECT_EQ(ours.merge("Other.mdb"), (store::MergeCounts{.added = 1, .deleted = 1}));
    EXPECT_EQ(sortedEntries("Merkbox.mdb"),
              (std::vector<Entry>{bank("ours"), kUntouched, {"Neu", "n", "2"}}));
}

// A copy with another master password: its values are opened with its key and sealed anew with
// this store's, and its versions still compare, since the history key outlives a new password.
TEST_F(MergeTest, ACopyWithAnotherMasterPasswordMergesByItsVersions) {
    writeStore("Merkbox.mdb", {kBase, kUntouched});
    { EditedStore common("Merkbox.mdb"); }
    std::filesystem::copy_file("Merkbox.mdb", "Other.mdb");
    {
        EditedStore theirs("Other.mdb");
        store::changePassword(theirs.connection(), theirs.vault(), "Anderes");
        theirs.change("Bank", bank("theirs"));
    }
    EditedStore ours("Merkbox.mdb");
    EXPECT_EQ(ours.merge("Other.mdb", "Anderes"), (store::MergeCounts{.changed = 1}));
    EXPECT_EQ(sortedEntries("Merkbox.mdb"), (std::vector<Entry>{bank("theirs"), kUntouched}));
    EXPECT_TRUE(passwordOpens("Merkbox.mdb", kMasterPassword));
}

// A store that never shared a history with this one: what is equal is one entry, the rest
// comes in.
TEST_F(MergeTest, AnUnrelatedStoreAddsWhatItHasBeside) {
    writeStoreBeforeIdentities("Merkbox.mdb", {kBase, kUntouched});
    writeStore("Other.mdb", {kBase, bank("other")});
    EditedStore ours("Merkbox.mdb");
    EXPECT_EQ(ours.merge("Other.mdb"), (store::MergeCounts{.added = 1}));
    EXPECT_EQ(sortedEntries("Merkbox.mdb"),
              (std::vector<Entry>{bank("1111"), bank("other"), kUntouched}));
}

// Anyone with the database password can edit a copy: whatever they change in its list, its
// identities, ancestries or deletions, the list MAC no longer vouches for it and nothing merges.
TEST_F(MergeTest, ACopyWhoseListWasChangedOutsideIsRefused) {
    const std::vector<std::vector<std::string>> edits = {
        {"INSERT INTO deleted_entry (identity, ancestry) SELECT identity, ancestry FROM "
         "entry_origin"},
        {"UPDATE Haupt SET name = 'Falle' WHERE rowid = 1"},
        {"UPDATE entry_origin SET ancestry = '0123456789abcdef0123456789abcdef ' || ancestry "
         "WHERE entry = 1"},
        {"UPDATE kennwort SET passwort = substr(passwort, 1, instr(passwort, '$l1.') - 1)"},
    };
    for (const std::vector<std::string>& edit : edits) {
        SCOPED_TRACE(edit.front());
        writeStore("Merkbox.mdb", {kBase, kUntouched});
        { EditedStore common("Merkbox.mdb"); }
        std::filesystem::copy_file("Merkbox.mdb", "Other.mdb");
        for (const std::string& statement : edit) {
            executeSql("Other.mdb", statement);
        }
        const std::string storeBytes = fileBytes("Merkbox.mdb");
        {
            EditedStore ours("Merkbox.mdb");
            EXPECT_THROW(ours.merge("Other.mdb"), store::StoreError);
        }
        EXPECT_TRUE(fileBytes("Merkbox.mdb") == storeBytes) << "the refused merge wrote the store";
        std::filesystem::remove("Merkbox.mdb");
        std::filesystem::remove("Other.mdb");
    }
}

// A copy from before identities has the list MAC of its time, which still vouches for its list.
TEST_F(MergeTest, ACopyOfTheEarlierFormatWithItsListMacMerges) {
    writeStore("Merkbox.mdb", {kBase, kUntouched});
    writeStoreBeforeIdentities("Other.mdb", {kBase, {"Club", "k", "1"}});
    EditedStore ours("Merkbox.mdb");
    EXPECT_EQ(ours.merge("Other.mdb"), (store::MergeCounts{.added = 1}));
    EXPECT_EQ(sortedEntries("Merkbox.mdb"),
              (std::vector<Entry>{kBase, {"Club", "k", "1"}, kUntouched}));
}

TEST(DistinguishedNameTest, TakesTheFirstFreeNumber) {
    EXPECT_EQ(store::distinguishedName("Bank", {"Bank"}), "Bank (2)");
    EXPECT_EQ(store::distinguishedName("Bank", {"Bank", "Bank (2)", "Bank (3)"}), "Bank (4)");
    EXPECT_EQ(store::distinguishedName("", {""}), " (2)");
}

}  // namespace
}  // namespace merkbox::testing
