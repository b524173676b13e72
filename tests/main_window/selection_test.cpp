#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/store_fixture.h"
#include "support/windows_fixture.h"

namespace merkbox::testing {
namespace {

class SelectionTest : public WindowsTest {
  protected:
    void startWith(const std::vector<Entry>& entries) {
        writeStore("Merkbox.mdb", entries);
        start();
        // As after the password prompt accepted the user.
        ASSERT_TRUE(session().vault().unlock(*readPassword("Merkbox.mdb"), kMasterPassword));
        merkbox().setEnabled(true);
    }

    std::vector<std::string> rows() {
        auto& window = merkbox();
        return {window.Text6.text(), window.Text5.text(), window.Text4.text(),
                window.Text1.text(), window.Text2.text(), window.Text3.text()};
    }
};

TEST_F(SelectionTest, SelectingANameShowsItsEntryInBothRows) {
    startWith({{"Mail", "anna@example.org", "pw1"}, {"Bank", "DE00", "4711"}});
    merkbox().Combo1.userSelect(1);
    EXPECT_EQ(rows(), (std::vector<std::string>{"Bank", "DE00", "4711", "Bank", "DE00", "4711"}));
    EXPECT_EQ(merkbox().Daten1.Recordset().Fields(0).Value(), std::optional<std::string>("Bank"));
}

TEST_F(SelectionTest, EitherOfTwoEqualNamesShowsTheFirstInTableOrder) {
    startWith({{"Bank", "erste", "1"}, {"Mail", "m", "2"}, {"Bank", "zweite", "3"}});
    EXPECT_EQ(merkbox().Combo1.items(), (std::vector<std::string>{"Bank", "Mail", "Bank"}));
    for (int index : {2, 0}) {
        merkbox().Combo1.userSelect(1);
        merkbox().Combo1.userSelect(index);
        EXPECT_EQ(merkbox().Text5.text(), "erste") << "item " << index;
        EXPECT_EQ(merkbox().Text3.text(), "1") << "item " << index;
    }
}

TEST_F(SelectionTest, SelectionEnablesChangeAndResetsModusButLeavesDeleteAndReveal) {
    startWith({{"Mail", "m", "1"}, {"Bank", "b", "2"}});
    merkbox().Command3.setEnabled(false);
    merkbox().Check1.setEnabled(false);
    merkbox().Command5.setEnabled(false);
    merkbox().modus = FormMerkbox::kNewEntry;
    merkbox().Combo1.userSelect(1);
    EXPECT_FALSE(merkbox().Command3.enabled());
    EXPECT_FALSE(merkbox().Check1.enabled());
    EXPECT_TRUE(merkbox().Command5.enabled());
    EXPECT_EQ(merkbox().modus, FormMerkbox::kViewing);
}

// A box never keeps another entry's value: a field without one shows empty.
TEST_F(SelectionTest, FieldsWithoutValueShowEmpty) {
    startWith({{"Mail", "m", "1"}, {"Leer", std::nullopt, std::nullopt}});
    merkbox().Combo1.userSelect(0);
    merkbox().Combo1.userSelect(1);
    EXPECT_EQ(rows(), (std::vector<std::string>{"Leer", "", "", "Leer", "", ""}));
}

TEST_F(SelectionTest, UnreadableEntryOnlyEnablesChangeAndResetsModus) {
    startWith({{"Mail", "m", "1"}, {"Bank", "b", "2"}});
    merkbox().Combo1.userSelect(0);
    executeSql("Merkbox.mdb", "DELETE FROM Haupt WHERE name = 'Mail'");
    merkbox().Command5.setEnabled(false);
    merkbox().modus = FormMerkbox::kChanging;
    merkbox().Combo1.userSelect(1);
    EXPECT_EQ(rows(), (std::vector<std::string>{"Mail", "m", "1", "Mail", "m", "1"}));
    EXPECT_TRUE(merkbox().Command5.enabled());
    EXPECT_EQ(merkbox().modus, FormMerkbox::kViewing);
}

TEST_F(SelectionTest, ListTextChangeSetsDeleteButton) {
    startWith({{"Mail", "m", "1"}});
    merkbox().Combo1_Change();
    EXPECT_FALSE(merkbox().Command3.enabled());
    merkbox().Combo1.userSelect(0);
    merkbox().Combo1_Change();
    EXPECT_TRUE(merkbox().Command3.enabled());
}

TEST_F(SelectionTest, DisabledMainWindowTakesNoSelection) {
    writeStore("Merkbox.mdb", {{"Mail", "m", "1"}, {"Bank", "b", "2"}});
    start();
    merkbox().Combo1.userSelect(1);
    EXPECT_EQ(merkbox().Combo1.listIndex(), -1);
    EXPECT_EQ(merkbox().Text6.text(), "Mail");
}

}  // namespace
}  // namespace merkbox::testing
