/*
 * Tests setting the first master password, changing it, the checks done before an entry is
 * written, and upgradeStore bringing older store formats to the current one. MasterPasswordTest
 * opens "Merkbox.mdb" through an Engine with the test key and a low KDF cost; open must come
 * before connection, engine, vault, unlock or listMac, since they dereference the optionals it
 * fills. storedSecrets reads the columns raw through a second Connection, so the sealed text is
 * compared, not the opened values. UpgradeTest runs one check over a table of UpgradeCase stores,
 * each naming how the store is made, the vault's cost and the outcome expected.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "store/engine.h"
#include "store/list_mac.h"
#include "store/master_password.h"
#include "store/record_source.h"
#include "store/verifier.h"
#include "support/case_name.h"
#include "support/store_fixture.h"
#include "support/temp_working_dir.h"

namespace merkbox::testing {
namespace {

using store::ListMacCheck;
using store::StoreErrorCause;

const Entry kBankEntry{"Bank", "DE00 1234", "4711"};
// Mail has no pin, so the stores hold a field without a value.
const Entry kMailEntry{"Mail", "anna", std::nullopt};

// The store "Merkbox.mdb" opened as the program opens it, with the vault the windows use.
class MasterPasswordTest : public TempWorkingDirTest {
  protected:
    void open() {
        engine_.emplace(testKey());
        // The cost is set on the engine's vault before the database is opened.
        engine_->vault().setCostForTests(kTestCost);
        database_.emplace(engine_->OpenDatabase("Merkbox.mdb"));
    }
    void unlock(const std::string& password = kMasterPassword) {
        // Dereferences the stored password record, so the store must already hold one.
        ASSERT_TRUE(vault().unlock(*readPassword("Merkbox.mdb"), password));
    }

    const store::Connection& connection() const { return database_->connection(); }
    store::Engine& engine() { return *engine_; }
    store::Vault& vault() { return engine_->vault(); }
    // Only the result of the check, without the rest of what checkListMac returns.
    ListMacCheck::Result listMac() { return store::checkListMac(connection(), vault()).result; }

    // Every stored secret value as it is, sealed.
    std::vector<FieldValue> storedSecrets() {
        std::vector<FieldValue> values;
        // A separate connection with the same key reads the columns as stored, sealed, not through
        // the vault.
        store::Connection raw("Merkbox.mdb", testKey());
        store::Statement select = raw.prepare("SELECT account, pin FROM Haupt ORDER BY rowid");
        while (select.step()) {
            // Two values per row, account then pin, so row r's pin is at index 2r+1; the third
            // row's pin is index 5. A null column stays an empty FieldValue.
            for (int column : {0, 1}) {
                values.push_back(select.columnIsNull(column) ? FieldValue()
                                                             : select.columnText(column));
            }
        }
        return values;
    }

  private:
    // Optionals so that open can make them late; engine_ is declared first, so database_ is
    // destroyed before the engine it came from.
    std::optional<store::Engine> engine_;
    std::optional<store::Database> database_;
};

TEST_F(MasterPasswordTest, TheFirstPasswordIsStoredOnlyOverTheSentinel) {
    // The password record is "#", the sentinel the first password may replace.
    writeStore("Merkbox.mdb", {{"Bank", std::nullopt, std::nullopt}}, std::string("#"));
    open();
    store::saveFirstPassword(connection(), vault(), "Erstes");
    EXPECT_TRUE(vault().unlocked());
    EXPECT_TRUE(passwordOpens("Merkbox.mdb", "Erstes"));
    EXPECT_EQ(listMac(), ListMacCheck::Result::Matches);

    const std::string stored = fileBytes("Merkbox.mdb");
    // A second vault finds a real record in place of the sentinel: it is refused, stays locked,
    // and the file keeps its bytes.
    store::Vault other;
    EXPECT_EQ(causeOf([&] { store::saveFirstPassword(connection(), other, "Zweites"); }),
              StoreErrorCause::PasswordSetElsewhere);
    EXPECT_FALSE(other.unlocked());
    EXPECT_TRUE(fileBytes("Merkbox.mdb") == stored);
}

TEST_F(MasterPasswordTest, AChangeSealsEverySecretAnewUnderANewKey) {
    writeStore("Merkbox.mdb", {kBankEntry, kMailEntry, {"Club", "7", "x"}});
    // Club's pin is altered so that it no longer opens; as the third row's pin it is index 5 of
    // storedSecrets.
    alterStoredValue("Merkbox.mdb", "pin", "Club");
    const std::vector<FieldValue> before = storedSecrets();
    open();
    unlock();
    const std::string oldVerifier = vault().verifier();
    store::changePassword(connection(), vault(), "Neu");

    EXPECT_NE(vault().verifier(), oldVerifier);
    EXPECT_TRUE(passwordOpens("Merkbox.mdb", "Neu"));
    EXPECT_FALSE(passwordOpens("Merkbox.mdb", kMasterPassword));
    EXPECT_EQ(listMac(), ListMacCheck::Result::Matches);
    const std::vector<FieldValue> after = storedSecrets();
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        // The value that did not open stays as it was; every other one is sealed anew.
        const bool broken = i == 5;
        // Only a null value or the broken one at index 5 may stay equal; index 3, Mail's missing
        // pin, is null and stays null.
        EXPECT_EQ(after[i] == before[i], !after[i] || broken) << "value " << i;
    }
    // The old verifier's key opens none of the new seals.
    std::optional<store::DataKey> oldKey = store::unwrapDataKey(oldVerifier, kMasterPassword);
    ASSERT_TRUE(oldKey);
    EXPECT_EQ(causeOf([&] { oldKey->unseal(*after[0], 1, 1); }), StoreErrorCause::SealBroken);
    EXPECT_EQ(vault().key().unseal(*after[0], 1, 1), "DE00 1234");
    EXPECT_EQ(vault().key().unseal(*after[4], 3, 1), "7");
}

TEST_F(MasterPasswordTest, AChangeAfterAChangeElsewhereWritesNothing) {
    writeStore("Merkbox.mdb", {kBankEntry});
    open();
    unlock();
    const std::string verifier = vault().verifier();
    writeStore("Andere.mdb", {kBankEntry});
    // Copying another store's password record in stands for a change made by another program; the
    // vault still holds the old verifier.
    writePassword("Merkbox.mdb", readPassword("Andere.mdb"));
    const std::string stored = fileBytes("Merkbox.mdb");
    EXPECT_EQ(causeOf([&] { store::changePassword(connection(), vault(), "Neu"); }),
              StoreErrorCause::PasswordChangedElsewhere);
    // Refused before anything is written: the file keeps its bytes and the vault its verifier.
    EXPECT_TRUE(fileBytes("Merkbox.mdb") == stored);
    EXPECT_EQ(vault().verifier(), verifier);
}

// A save or delete through the record set after the password was changed elsewhere, or of an
// entry changed elsewhere since Edit read it.
TEST_F(MasterPasswordTest, EntryWritesCheckThePasswordRecordAndTheEntry) {
    writeStore("Merkbox.mdb", {kBankEntry, kMailEntry});
    open();
    unlock();
    store::RecordSource entries(engine(), "Merkbox.mdb", "Haupt");
    entries.Refresh();
    store::RecordSet& records = entries.Recordset();
    records.Edit();
    // The pending edit sets the first record's pin to "0000".
    records.Fields(2).SetValue("0000");
    // Another writer renames the entry between Edit and Update.
    executeSql("Merkbox.mdb", "UPDATE Haupt SET name = 'Bank AG' WHERE name = 'Bank'");
    EXPECT_EQ(causeOf([&] { records.Update(); }), StoreErrorCause::EntryChangedElsewhere);
    // Told once: the second Update stores the pending record over what is there now.
    records.Update();
    // The pending record, with its name "Bank", replaced the renamed "Bank AG", and the save
    // sealed the list again.
    EXPECT_EQ(readEntries("Merkbox.mdb"),
              (std::vector<Entry>{{"Bank", "DE00 1234", "0000"}, kMailEntry}));
    EXPECT_EQ(listMac(), ListMacCheck::Result::Matches);

    // The store's own record is kept to be put back after the refused writes.
    const std::optional<std::string> own = readPassword("Merkbox.mdb");
    writeStore("Andere.mdb", {});
    writePassword("Merkbox.mdb", readPassword("Andere.mdb"));
    // Both a delete and an add are refused while the record differs from the one the vault
    // unlocked.
    records.MoveNext();
    EXPECT_EQ(causeOf([&] { records.Delete(); }), StoreErrorCause::PasswordChangedElsewhere);
    records.AddNew();
    records.Fields(0).SetValue("Neu");
    EXPECT_EQ(causeOf([&] { records.Update(); }), StoreErrorCause::PasswordChangedElsewhere);
    writePassword("Merkbox.mdb", own);
    // With the own record back, the entries show that neither the refused delete nor the refused
    // add reached the store.
    EXPECT_EQ(readEntries("Merkbox.mdb"),
              (std::vector<Entry>{{"Bank", "DE00 1234", "0000"}, kMailEntry}));
}

// A store, and what the upgrade after the unlock makes of it.
struct UpgradeCase {
    std::string name;
    // Builds "Merkbox.mdb" before the open.
    std::function<void()> make;
    // The vault's cost at the unlock, replacing the cost open sets.
    store::KdfCost cost;
    // Whether the first upgrade changes the file's bytes.
    bool written;
    // The prefix both the stored and the vault's verifier must start with.
    std::string verifierStart;
    ListMacCheck::Result listMacAfter;
    // The entries as read after the upgrade; most cases keep both entries as written.
    std::vector<Entry> entries = {kBankEntry, kMailEntry};
};

void PrintTo(const UpgradeCase& upgrade, std::ostream* out) {
    *out << upgrade.name;
}

class UpgradeTest : public MasterPasswordTest, public ::testing::WithParamInterface<UpgradeCase> {};

TEST_P(UpgradeTest, BringsTheStoreToTodaysFormatOnce) {
    const UpgradeCase& upgrade = GetParam();
    upgrade.make();
    open();
    // Set after open but before the unlock, so the unlock and the upgrade run at the case's cost.
    vault().setCostForTests(upgrade.cost);
    unlock();
    const std::string before = fileBytes("Merkbox.mdb");
    store::upgradeStore(connection(), vault(), kMasterPassword);
    EXPECT_EQ(fileBytes("Merkbox.mdb") != before, upgrade.written);
    EXPECT_EQ(readPassword("Merkbox.mdb")->rfind(upgrade.verifierStart, 0), 0u);
    EXPECT_EQ(vault().verifier().rfind(upgrade.verifierStart, 0), 0u);
    EXPECT_EQ(listMac(), upgrade.listMacAfter);
    EXPECT_EQ(readEntries("Merkbox.mdb"), upgrade.entries);
    for (const FieldValue& value : storedSecrets()) {
        // After the upgrade every stored value that is not null is sealed in the "merkbox-s2$"
        // form.
        EXPECT_TRUE(!value || value->rfind("merkbox-s2$", 0) == 0);
    }
    // Once: nothing lags any more.
    const std::string upgraded = fileBytes("Merkbox.mdb");
    store::upgradeStore(connection(), vault(), kMasterPassword);
    EXPECT_TRUE(fileBytes("Merkbox.mdb") == upgraded);
}

// The expected verifier prefixes carry the two numbers of the cost, so kDearer's case expects
// "merkbox-v2$2$16384$".
const store::KdfCost kDearer{2, 16384};
const std::vector<Entry> kNoSecrets = {{"Bank", std::nullopt, std::nullopt},
                                       {"Mail", std::nullopt, std::nullopt}};
// The first format left fields without a value as they were; its upgrade seals them empty, so
// that from then on a field without a value shows that it was emptied outside.
const std::vector<Entry> kNoSecretsSealed = {{"Bank", "", ""}, {"Mail", "", ""}};

INSTANTIATE_TEST_SUITE_P(
    Stores, UpgradeTest,
    ::testing::Values(
        UpgradeCase{"Current",
                    [] {
                        writeStore("Merkbox.mdb", {kBankEntry, kMailEntry});
                    },
                    kTestCost, false, "merkbox-v2$1$8192$", ListMacCheck::Result::Matches},
        UpgradeCase{"FirstFormat",
                    [] {
                        // Mail's missing pin comes back as an empty value, sealed by the upgrade.
                        writeFirstFormatStore("Merkbox.mdb", {kBankEntry, kMailEntry});
                    },
                    kTestCost,
                    true,
                    "merkbox-v2$1$8192$",
                    ListMacCheck::Result::Matches,
                    {kBankEntry, {"Mail", "anna", ""}}},
        UpgradeCase{"FirstFormatWithoutSecrets",
                    [] { writeFirstFormatStore("Merkbox.mdb", kNoSecrets); }, kTestCost, true,
                    "merkbox-v2$1$8192$", ListMacCheck::Result::Matches, kNoSecretsSealed},
        // No release wrote a first-format verifier beside a MAC; it is taken as the first format.
        UpgradeCase{
            "FirstFormatVerifierWithListMac",
            [] {
                // A first-format store, then a list MAC written beside its verifier with the
                // vault's key.
                writeFirstFormatStore("Merkbox.mdb", kNoSecrets);
                store::Vault vault;
                const std::string verifier = readPassword("Merkbox.mdb").value_or("");
                ASSERT_TRUE(vault.unlock(verifier, kMasterPassword));
                const store::Connection connection("Merkbox.mdb", testKey());
                writePassword(
                    "Merkbox.mdb",
                    store::passwordRecordText(verifier, store::listMacOf(connection, vault.key())));
            },
            kTestCost, true, "merkbox-v2$1$8192$", ListMacCheck::Result::Matches, kNoSecretsSealed},
        // Today's verifier without its MAC: the MAC was cut off. It stays missing, so that every
        // unlock reports it; an upgrade never vouches for a list nobody checked.
        UpgradeCase{"ListMacMissing",
                    [] {
                        writeStore("Merkbox.mdb", {kBankEntry, kMailEntry});
                        // Writing back only the parsed verifier cuts the MAC off the record.
                        writePassword(
                            "Merkbox.mdb",
                            store::parsePasswordRecord(*readPassword("Merkbox.mdb")).verifier);
                    },
                    kTestCost, false, "merkbox-v2$1$8192$", ListMacCheck::Result::Changed},
        // A wrong MAC stays, so that every unlock reports it until a save seals the list.
        UpgradeCase{
            "ListMacWrong",
            [] {
                writeStore("Merkbox.mdb", {kBankEntry, kMailEntry, {"Club", std::nullopt, "x"}});
                // Deleting Club outside the program leaves the MAC covering three entries while
                // two remain.
                executeSql("Merkbox.mdb", "DELETE FROM Haupt WHERE name = 'Club'");
            },
            kTestCost, false, "merkbox-v2$1$8192$", ListMacCheck::Result::Changed},
        UpgradeCase{"VerifierCheaperThanTheVaultsCost",
                    [] {
                        // The same current store unlocked at kDearer, so the upgrade must rewrite
                        // the verifier at that cost.
                        writeStore("Merkbox.mdb", {kBankEntry, kMailEntry});
                    },
                    kDearer, true, "merkbox-v2$2$16384$", ListMacCheck::Result::Matches},
        UpgradeCase{"VerifierCheaperInMemoryOnly",
                    [] {
                        // The vault's cost, with 16384 in its second number, is written into the
                        // stored verifier.
                        writeStore("Merkbox.mdb", {kBankEntry, kMailEntry});
                    },
                    store::KdfCost{1, 16384}, true, "merkbox-v2$1$16384$",
                    ListMacCheck::Result::Matches}),
    CaseName());

TEST_F(MasterPasswordTest, AnUpgradeThatCannotBeWrittenLeavesStoreAndVaultAsTheyWere) {
    // A first-format store, so the upgrade has seals to rewrite.
    writeFirstFormatStore("Merkbox.mdb", {kBankEntry, kMailEntry});
    open();
    unlock();
    const std::string verifier = vault().verifier();
    const std::string before = fileBytes("Merkbox.mdb");
    // Another program holds the write lock for longer than the store waits.
    store::Connection other("Merkbox.mdb", testKey());
    other.execute("BEGIN IMMEDIATE");
    // With no busy timeout the upgrade's write fails at once on the held lock instead of waiting.
    connection().execute("PRAGMA busy_timeout = 0");
    // A dearer cost, so the upgrade would also replace the verifier.
    vault().setCostForTests(kDearer);
    // Returns without throwing even though nothing could be written.
    store::upgradeStore(connection(), vault(), kMasterPassword);
    other.execute("ROLLBACK");
    // Neither the file nor the vault took any part of the failed upgrade.
    EXPECT_TRUE(fileBytes("Merkbox.mdb") == before);
    EXPECT_EQ(vault().verifier(), verifier);
    // Once the lock is released the same call completes the upgrade at the dearer cost, and the
    // master password still opens the store.
    store::upgradeStore(connection(), vault(), kMasterPassword);
    EXPECT_EQ(vault().verifier().rfind("merkbox-v2$2$16384$", 0), 0u);
    EXPECT_TRUE(passwordOpens("Merkbox.mdb", kMasterPassword));
}

}  // namespace
}  // namespace merkbox::testing
