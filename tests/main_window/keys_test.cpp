/*
 * Checks which key presses in the edit boxes enable saving; each test starts with the single Bank
 * entry that SetUp loads.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/typing_model.h"
#include "support/unlocked_window.h"

namespace merkbox::testing {
namespace {

class KeysTest : public UnlockedWindowTest {
  protected:
    void SetUp() override {
        UnlockedWindowTest::SetUp();
        startWith({{"Bank", "DE", "4711"}});
    }
};

TEST_F(KeysTest, AnyKeyInAFullChangeEnablesSaving) {
    merkbox().Command5.click();
    EXPECT_FALSE(merkbox().Command2.enabled());
    typeKey(merkbox().Text2, 'x');
    EXPECT_TRUE(merkbox().Command2.enabled());
}

// In a change, a key enables saving only if no box was empty before the key took effect. The
// second Backspace still sees D, while the key in Text3 sees Text2 empty and disables saving.
TEST_F(KeysTest, TheBackspaceThatEmptiesABoxStillSeesItsCharacter) {
    merkbox().Command5.click();
    typeKey(merkbox().Text2, ui::kKeyBackspace);
    typeKey(merkbox().Text2, ui::kKeyBackspace);
    EXPECT_EQ(merkbox().Text2.text(), "");
    EXPECT_TRUE(merkbox().Command2.enabled());
    typeKey(merkbox().Text3, '1');
    EXPECT_FALSE(merkbox().Command2.enabled());
}

// The a is checked against the empty box and the b against a.
TEST_F(KeysTest, TheFirstCharacterInAnEmptyBoxEnablesSavingOnlyWithTheNextKey) {
    merkbox().Command5.click();
    merkbox().Text2.userEdit("");
    typeKey(merkbox().Text2, 'a');
    EXPECT_FALSE(merkbox().Command2.enabled());
    typeKey(merkbox().Text2, 'b');
    EXPECT_TRUE(merkbox().Command2.enabled());
}

// userEdit changes text without a key press, leaving saving disabled and namegetippt at 0.
TEST_F(KeysTest, DeletingOrPastingIsNoKeyPress) {
    merkbox().Command5.click();
    merkbox().Text1.userEdit("");
    merkbox().Text3.userEdit("eingefügt");
    EXPECT_FALSE(merkbox().Command2.enabled());
    EXPECT_EQ(merkbox().namegetippt, 0);
}

// Enter is a plain key here: no question appears and the store keeps its single entry.
TEST_F(KeysTest, EnterInTheEditBoxesNeverSaves) {
    merkbox().Command4.click();
    for (ui::TextBox* box : {&merkbox().Text1, &merkbox().Text2, &merkbox().Text3}) {
        typeKey(*box, 'a');
        typeKey(*box, ui::kKeyEnter);
    }
    EXPECT_TRUE(host.messages.empty());
    EXPECT_TRUE(merkbox().Command2.enabled());
    EXPECT_EQ(merkbox().namegetippt, FormMerkbox::kNameTyped);
    EXPECT_EQ(readEntries("Merkbox.mdb").size(), 1u);
}

}  // namespace
}  // namespace merkbox::testing
