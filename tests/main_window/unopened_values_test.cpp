#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "session/session.h"
#include "store/connection.h"
#include "support/store_fixture.h"
#include "support/unlocked_window.h"
#include "texts/password_written_elsewhere_text.h"
#include "texts/seal_check_text.h"
#include "ui/control_error.h"

namespace merkbox::testing {
namespace {

const std::vector<Entry> kStoredEntries = {{"Bank", "DE00 1234", "4711"}, {"Mail", "anna", "pw"}};

// The stored text of one secret field of the entry with the name.
std::string storedField(const std::string& column, const std::string& name) {
    store::Connection connection("Merkbox.mdb", testKey());
    store::Statement select =
        connection.prepare("SELECT " + column + " FROM Haupt WHERE name = ?1");
    select.bind(1, std::string_view(name));
    return select.step() && !select.columnIsNull(0) ? select.columnText(0) : "<null>";
}

// Values that do not open, or are not there, as someone with the database password can leave
// them: the boxes show them empty, never the values of the entry shown before.
class UnopenedValuesTest : public UnlockedWindowTest {
  protected:
    void reveal() {
        merkbox().Check1.setValue(1);
        type(merkbox().Text7, kMasterPassword);
        merkbox().Command9.click();
    }
};

TEST_F(UnopenedValuesTest, SwappedSecretsShowEmptyAndNeverTakeAnotherEntrysValues) {
    writeStore("Merkbox.mdb", kStoredEntries);
    executeSql("Merkbox.mdb", "UPDATE Haupt SET account = pin, pin = account WHERE name = 'Mail'");
    const std::string account = storedField("account", "Mail");
    const std::string pin = storedField("pin", "Mail");
    start();
    giveMasterPassword();
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, texts::someSealsBrokenText("Merkbox.mdb", 2));
    reveal();
    select("Bank");
    select("Mail");
    EXPECT_EQ(rows(), (std::vector<std::string>{"Mail", "", "", "Mail", "", ""}));

    // An empty box cannot be saved in a change: one key in the name stores nothing, least of
    // all the values of the entry shown before.
    merkbox().Command5.click();
    type(merkbox().Text1, "2");
    EXPECT_FALSE(merkbox().Command2.enabled());
    merkbox().Command6.click();
    EXPECT_EQ(storedField("account", "Mail"), account);
    EXPECT_EQ(storedField("pin", "Mail"), pin);

    // What is typed in place of the values is stored, and the next unlock is quiet.
    select("Mail");
    merkbox().Command5.click();
    typeRow("2", "anna", "pw");
    save();
    restart();
    giveMasterPassword();
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(readEntries("Merkbox.mdb"),
              (std::vector<Entry>{kStoredEntries[0], {"Mail2", "anna", "pw"}}));
}

TEST_F(UnopenedValuesTest, AFieldWithoutValueShowsEmptyAndIsCountedAtUnlock) {
    writeStore("Merkbox.mdb", kStoredEntries);
    executeSql("Merkbox.mdb", "UPDATE Haupt SET pin = NULL WHERE name = 'Mail'");
    start();
    giveMasterPassword();
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, texts::someSealsBrokenText("Merkbox.mdb", 1));
    reveal();
    select("Bank");
    select("Mail");
    EXPECT_EQ(rows(), (std::vector<std::string>{"Mail", "anna", "", "Mail", "anna", ""}));
}

// Another copy changed the master password: this one's key opens nothing any more, and it says
// why instead of showing anything.
TEST_F(UnopenedValuesTest, AfterAPasswordChangeElsewhereNothingIsShownAndTheProgramEnds) {
    startWith(kStoredEntries);
    reveal();
    select("Bank");
    ASSERT_EQ(merkbox().Text4.text(), "4711");
    {
        session::Session other(testEngine());
        other.vault().setCostForTests(kTestCost);
        const store::Database database = other.open();
        other.passwords().Refresh();
        ASSERT_TRUE(other.unlock(*readPassword("Merkbox.mdb"), kMasterPassword));
        other.changePassword("Neues");
    }
    host.messages.clear();
    const auto& items = merkbox().Combo1.items();
    const int mail = static_cast<int>(std::find(items.begin(), items.end(), std::string("Mail")) -
                                      items.begin());
    EXPECT_THROW(merkbox().Combo1.userSelect(mail), ui::ProgramEnded);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, texts::passwordChangedElsewhereText("Merkbox.mdb"));
    for (const ui::TextBox* box :
         {&merkbox().Text5, &merkbox().Text4, &merkbox().Text2, &merkbox().Text3}) {
        EXPECT_EQ(box->text(), "") << box->name();
    }
}

}  // namespace
}  // namespace merkbox::testing
