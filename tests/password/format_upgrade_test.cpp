#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "store/connection.h"
#include "store/data_key.h"
#include "store/store_error.h"
#include "store/verifier.h"
#include "support/store_fixture.h"
#include "support/windows_fixture.h"
#include "texts/seal_check_text.h"

namespace merkbox::testing {
namespace {

const std::vector<Entry> kFirstFormatEntries = {
    {"Bank", "DE00 1234", "4711"}, {"Mail", "anna", "pw"}, {"Club", std::nullopt, "x"}};
// The upgrade seals the field without a value as empty: from today's format on, a field without
// a value was emptied outside the program.
const std::vector<Entry> kUpgradedEntries = {
    {"Bank", "DE00 1234", "4711"}, {"Mail", "anna", "pw"}, {"Club", "", "x"}};

// A store written before seals were bound to their entry and the list had its MAC, opened with
// the right master password.
class FormatUpgradeTest : public WindowsTest {
  protected:
    void unlock() {
        type(frage().Textpwfrage, kMasterPassword);
        frage().Command3.click();
        ASSERT_TRUE(merkbox().enabled());
    }

    // How many secret values are stored in the format with this tag.
    static std::int64_t sealsTagged(const std::string& tag) {
        store::Connection connection("Merkbox.mdb", testKey());
        store::Statement count = connection.prepare(
            "SELECT (SELECT count(*) FROM Haupt WHERE substr(account, 1, length(?1)) = ?1) + "
            "(SELECT count(*) FROM Haupt WHERE substr(pin, 1, length(?1)) = ?1)");
        count.bind(1, std::string_view(tag));
        count.step();
        return count.columnInt64(0);
    }

    // The verifier in today's format, which says that the list has its MAC, and the MAC.
    static void expectTodaysPasswordRecord() {
        const std::string stored = readPassword("Merkbox.mdb").value_or("");
        EXPECT_EQ(stored.rfind("merkbox-v2$1$8192$", 0), 0u) << "not in today's format";
        EXPECT_NE(stored.find("$l1."), std::string::npos) << "no list MAC";
    }

    static std::string storedPin(const std::filesystem::path& file, const std::string& name) {
        store::Connection connection(file, testKey());
        store::Statement select = connection.prepare("SELECT pin FROM Haupt WHERE name = ?1");
        select.bind(1, std::string_view(name));
        select.step();
        return select.columnText(0);
    }
};

TEST_F(FormatUpgradeTest, SealsOfTheFirstFormatAreMigratedOnceAtTheFirstUnlock) {
    writeFirstFormatStore("Merkbox.mdb", kFirstFormatEntries);
    start();
    ASSERT_EQ(sealsTagged("merkbox-s1$"), 5);
    unlock();
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(sealsTagged("merkbox-s1$"), 0);
    EXPECT_EQ(sealsTagged("merkbox-s2$"), 6);
    EXPECT_EQ(merkbox().Text5.text(), "DE00 1234");
    EXPECT_EQ(readEntries("Merkbox.mdb"), kUpgradedEntries);
    expectTodaysPasswordRecord();

    restart();
    const std::string started = fileBytes("Merkbox.mdb");
    unlock();
    EXPECT_TRUE(host.messages.empty());
    EXPECT_TRUE(fileBytes("Merkbox.mdb") == started) << "the second unlock wrote the store";
}

// A store of the first format without any secret keeps its data key; it too comes out in today's
// format, so that a MAC cut off afterwards no longer passes for a store of the first format.
TEST_F(FormatUpgradeTest, AStoreOfTheFirstFormatWithoutSecretsComesOutInTodaysFormat) {
    writeFirstFormatStore("Merkbox.mdb", {{"Bank", std::nullopt, std::nullopt},
                                          {"Mail", std::nullopt, std::nullopt}});
    start();
    unlock();
    EXPECT_TRUE(host.messages.empty());
    expectTodaysPasswordRecord();

    executeSql("Merkbox.mdb", "UPDATE Haupt SET name = 'Bank2' WHERE name = 'Bank'");
    executeSql("Merkbox.mdb",
               "UPDATE kennwort SET passwort = substr(passwort, 1, instr(passwort, '$l1.') - 1)");
    restart();
    unlock();
    ASSERT_EQ(host.messages.size(), 1u) << "a cut-off MAC passed unnoticed";
    EXPECT_EQ(host.messages.back().text, texts::listChangedText("Merkbox.mdb"));
}

// The verifier of a copy made before the upgrade, put back, must not open today's secrets: the
// upgrade makes a new data key even when the store held no secret to migrate.
TEST_F(FormatUpgradeTest, TheVerifierOfACopyFromBeforeTheUpgradeOpensNoLaterSecret) {
    writeFirstFormatStore("Merkbox.mdb", {{"Bank", std::nullopt, std::nullopt}});
    const std::string before = readPassword("Merkbox.mdb").value_or("");
    start();
    unlock();
    ASSERT_TRUE(host.messages.empty());
    const std::string sealed = session().vault().key().seal("4711", 1, 2);
    const std::optional<store::DataKey> old = store::unwrapDataKey(before, kMasterPassword);
    ASSERT_TRUE(old.has_value());
    try {
        (void)old->unseal(sealed, 1, 2);
        ADD_FAILURE() << "the old verifier's key opens a secret sealed after the upgrade";
    } catch (const store::StoreError& error) {
        EXPECT_EQ(error.cause(), store::StoreErrorCause::SealBroken);
    }
}

// A first-format seal is bound to its field only. Once the store is upgraded, such a seal taken
// from a copy of the store made before, put into another entry, must not open there.
TEST_F(FormatUpgradeTest, NoSealOfACopyFromBeforeTheUpgradeOpensAfterIt) {
    writeFirstFormatStore("Merkbox.mdb", kFirstFormatEntries);
    const std::string bankPin = storedPin("Merkbox.mdb", "Bank");
    start();
    unlock();
    ASSERT_TRUE(host.messages.empty());
    executeSql("Merkbox.mdb", "UPDATE Haupt SET pin = '" + bankPin + "' WHERE name = 'Mail'");
    restart();
    unlock();
    ASSERT_EQ(host.messages.size(), 1u) << "the old seal opened in another entry";
    EXPECT_EQ(host.messages.back().text, texts::someSealsBrokenText("Merkbox.mdb", 1));
}

TEST_F(FormatUpgradeTest, ASealThatDoesNotOpenStaysAsItIs) {
    writeFirstFormatStore("Merkbox.mdb", kFirstFormatEntries);
    alterStoredValue("Merkbox.mdb", "pin", "Mail");
    start();
    unlock();
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(sealsTagged("merkbox-s1$"), 1);
    EXPECT_EQ(sealsTagged("merkbox-s2$"), 5);
    restart();
    unlock();
    EXPECT_EQ(host.messages.size(), 1u) << "the broken seal is still reported";
}

TEST_F(FormatUpgradeTest, ACheapVerifierIsWrappedAgainAtTheVaultsCost) {
    writeStore("Merkbox.mdb", kUpgradedEntries);
    ASSERT_EQ(readPassword("Merkbox.mdb")->rfind("merkbox-v2$1$8192$", 0), 0u);
    session().vault().setCostForTests(store::KdfCost{2, 16384});
    start();
    unlock();
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(readPassword("Merkbox.mdb")->rfind("merkbox-v2$2$16384$", 0), 0u);
    EXPECT_EQ(readEntries("Merkbox.mdb"), kUpgradedEntries);
    // The vault goes on with the verifier it wrote: its saves still reach the store.
    merkbox().Command4.click();
    type(merkbox().Text1, "Neu");
    type(merkbox().Text3, "1");
    host.answer(ui::Answer::Yes);
    merkbox().Command2.click();
    EXPECT_EQ(readEntries("Merkbox.mdb").size(), 4u);
}

}  // namespace
}  // namespace merkbox::testing
