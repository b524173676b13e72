#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/sample_entries.h"
#include "support/unlocked_window.h"

namespace merkbox::testing {
namespace {

class DeleteTest : public UnlockedWindowTest {
  protected:
    void remove(ui::Answer answer = ui::Answer::Yes) {
        host.answer(answer);
        merkbox().Command3.click();
    }
};

TEST_F(DeleteTest, NoChangesNothing) {
    startWith({kBank, kMail});
    const std::vector<std::string> before = rows();
    remove(ui::Answer::No);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, "Diese Daten jetzt löschen?");
    EXPECT_EQ(host.messages[0].icon, ui::Icon::Stop);
    EXPECT_EQ(host.messages[0].buttons, ui::Buttons::YesNo);
    EXPECT_EQ(rows(), before);
    EXPECT_EQ(readEntries("Merkbox.mdb"), (std::vector<Entry>{kBank, kMail}));
}

TEST_F(DeleteTest, DeletingTheLastEntryLeavesOnlyNewEntryUsable) {
    startWith({kBank});
    remove();
    auto& window = merkbox();
    EXPECT_TRUE(window.Combo1.items().empty());
    EXPECT_EQ(window.Label3.caption(), "0  Einträge gespeichert");
    EXPECT_EQ(rows(), std::vector<std::string>(6, ""));
    EXPECT_FALSE(window.Command2.enabled());
    EXPECT_FALSE(window.Command3.enabled());
    EXPECT_FALSE(window.Command5.enabled());
    EXPECT_FALSE(window.Check1.enabled());
    EXPECT_TRUE(window.Command4.enabled());
    EXPECT_EQ(window.modus, FormMerkbox::kViewing);
    EXPECT_TRUE(readEntries("Merkbox.mdb").empty());
}

TEST_F(DeleteTest, DeletingOneOfSeveralLeavesTheOthersUnselected) {
    startWith({kBank, kMail, kClub});
    select("Mail");
    remove();
    auto& window = merkbox();
    EXPECT_EQ(window.Combo1.items(), (std::vector<std::string>{"Bank", "Club"}));
    EXPECT_EQ(window.Combo1.listIndex(), -1);
    EXPECT_EQ(window.Label3.caption(), "2  Einträge gespeichert");
    EXPECT_FALSE(window.Command2.enabled());
    EXPECT_FALSE(window.Command5.enabled());
    EXPECT_TRUE(window.Check1.enabled());
    EXPECT_TRUE(window.Command3.enabled());
    select("Club");
    EXPECT_TRUE(window.Command5.enabled());
    EXPECT_EQ(readEntries("Merkbox.mdb"), (std::vector<Entry>{kBank, kClub}));
}

TEST_F(DeleteTest, ASecondDeleteWithoutSelectionChangesNothingStored) {
    startWith({kBank, kMail, kClub});
    select("Bank");
    remove();
    remove();
    EXPECT_EQ(readEntries("Merkbox.mdb"), (std::vector<Entry>{kMail, kClub}));
    EXPECT_EQ(merkbox().Combo1.items(), (std::vector<std::string>{"Mail", "Club"}));
}

class LeaveEditingTest : public UnlockedWindowTest {};

TEST_F(LeaveEditingTest, LeavingAChangeRestoresTheStoredValues) {
    startWith({kBank, kMail});
    select("Mail");
    merkbox().Command5.click();
    type(merkbox().Text1, "X");
    type(merkbox().Text3, "Y");
    merkbox().Command6.click();
    EXPECT_EQ(rows(), (std::vector<std::string>{"Mail", "anna@example.org", "geheim", "Mail",
                                                "anna@example.org", "geheim"}));
    EXPECT_FALSE(merkbox().Text1.visible());
    EXPECT_FALSE(merkbox().Command6.visible());
    EXPECT_TRUE(merkbox().Combo1.visible());
    EXPECT_TRUE(merkbox().Command3.enabled());
    EXPECT_EQ(merkbox().Label2.caption(), "Eintrag auswählen");
    EXPECT_EQ(merkbox().modus, FormMerkbox::kChanging);
    merkbox().Command5.click();
    EXPECT_EQ(merkbox().Text3.text(), "geheim");
    EXPECT_EQ(readEntries("Merkbox.mdb"), (std::vector<Entry>{kBank, kMail}));
}

TEST_F(LeaveEditingTest, LeavingANewEntryReturnsToTheEntryShownBefore) {
    startWith({kBank, kMail});
    select("Mail");
    merkbox().Command4.click();
    typeRow("Neu", "1", "2");
    merkbox().Command6.click();
    EXPECT_EQ(rows(), (std::vector<std::string>{"Mail", "anna@example.org", "geheim", "Mail",
                                                "anna@example.org", "geheim"}));
    EXPECT_EQ(currentName(), "Mail");
    EXPECT_EQ(merkbox().modus, FormMerkbox::kNewEntry);
    // Saving now, with the button still enabled, stores nothing.
    EXPECT_TRUE(merkbox().Command2.enabled());
    save();
    EXPECT_EQ(readEntries("Merkbox.mdb"), (std::vector<Entry>{kBank, kMail}));
    EXPECT_EQ(merkbox().Text6.text(), "Mail");
}

TEST_F(LeaveEditingTest, LeavingANewEntryOnAnEmptyStoreKeepsItPending) {
    startWith({});
    merkbox().Command4.click();
    typeRow("Versteckt", "1", "2");
    merkbox().Command6.click();
    EXPECT_TRUE(merkbox().Combo1.visible());
    EXPECT_FALSE(merkbox().Text1.visible());
    EXPECT_FALSE(merkbox().Command3.enabled());
    EXPECT_EQ(merkbox().Label2.caption(), "Hier neue Daten eingeben");
    EXPECT_EQ(merkbox().Text1.text(), "Versteckt");
    EXPECT_TRUE(merkbox().Command2.enabled());
    save();
    EXPECT_EQ(readEntries("Merkbox.mdb"), (std::vector<Entry>{{"Versteckt", "1", "2"}}));
}

TEST_F(LeaveEditingTest, NewEntryRightAfterADeleteThenLeavingRestoresNothing) {
    startWith({kBank, kMail});
    select("Bank");
    host.answer(ui::Answer::Yes);
    merkbox().Command3.click();
    merkbox().Command4.click();
    EXPECT_FALSE(merkbox().lesezeichen.has_value());
    typeRow("Neu", "1", "2");
    merkbox().Command6.click();
    EXPECT_TRUE(merkbox().Command3.enabled());
    EXPECT_EQ(merkbox().Label2.caption(), "Eintrag auswählen");
    EXPECT_EQ(merkbox().Text1.text(), "Neu");
    EXPECT_EQ(currentName(), "<none>");
    EXPECT_EQ(readEntries("Merkbox.mdb"), std::vector<Entry>{kMail});
}

}  // namespace
}  // namespace merkbox::testing
