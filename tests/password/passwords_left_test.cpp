/*
 * Checks that each password box is emptied once it has served its purpose: the unlock prompt after
 * admission, the main window's reveal box after its check, the change window's boxes once it
 * closes, and the first-start boxes after a save. One helper expects every given box to be empty
 * and names a failing box by its form and control name.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/unlocked_window.h"

// No box keeps a password once its check is over or its window is gone.

namespace merkbox::testing {
namespace {

class PasswordsLeftTest : public UnlockedWindowTest {
  protected:
    // Reports a failing box as form.name so that one run can show every box that still holds text.
    static void expectEmpty(const std::vector<const ui::TextBox*>& boxes) {
        for (const ui::TextBox* box : boxes) {
            EXPECT_EQ(box->text(), "") << box->form().name() << "." << box->name();
        }
    }
};

TEST_F(PasswordsLeftTest, ThePromptsBoxIsEmptyOnceTheUserIsAdmitted) {
    startWith({{"Bank", "DE00 1234", "4711"}});
    EXPECT_FALSE(frage().loaded());
    expectEmpty({&frage().Textpwfrage});
}

TEST_F(PasswordsLeftTest, TheRevealsBoxIsEmptyOnceThePasswordIsChecked) {
    startWith({{"Bank", "DE00 1234", "4711"}});
    userClick(merkbox().Check1);
    type(merkbox().Text7, kMasterPassword);
    merkbox().Command9.click();
    EXPECT_FALSE(merkbox().Frame1.visible());
    EXPECT_EQ(merkbox().Text5.passwordChar(), "");
    expectEmpty({&merkbox().Text7});
}

// Right after the check, the new-password boxes hold the master password. They are empty only once
// Command1 has closed the window, together with the check box.
TEST_F(PasswordsLeftTest, ThePasswordChangeKeepsTheCheckedPasswordOnlyUntilItCloses) {
    startWith({{"Bank", "DE00 1234", "4711"}});
    password::pwform& change = windows().change;
    merkbox().Command8.click();
    type(change.Text7, kMasterPassword);
    change.Command9.click();
    expectEmpty({&change.Text7});
    EXPECT_EQ(change.Text1.text(), kMasterPassword);
    EXPECT_EQ(change.Text2.text(), kMasterPassword);
    change.Command1.click();
    EXPECT_FALSE(change.loaded());
    expectEmpty({&change.Text1, &change.Text2, &change.Text7});
}

TEST_F(PasswordsLeftTest, TheFirstStartsBoxesAreEmptyOnceThePasswordIsSaved) {
    start();
    type(startform().Text1, "geheim");
    type(startform().Text2, "geheim");
    host.answer(ui::Answer::Yes);
    startform().Command3.click();
    EXPECT_FALSE(startform().loaded());
    expectEmpty({&startform().Text1, &startform().Text2});
}

}  // namespace
}  // namespace merkbox::testing
