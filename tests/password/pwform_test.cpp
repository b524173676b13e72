/*
 * Tests the password-change window that the main window opens with Command8. A check frame asks
 * for the current master password before the new-password boxes can be used. A counter of tries is
 * kept on the window object across its unloads; the third wrong try ends the window and resets the
 * counter to zero. After a right check, the boxes hold the current password. Saving a new password
 * writes a new verifier and a new data key, so an older record no longer opens later secrets.
 * Before each test, the fixture unlocks a store of two entries and opens the window.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/covered_controls.h"
#include "support/unlocked_window.h"
#include "ui/control_error.h"

namespace merkbox::testing {
namespace {

// The try number goes in front, so "message: 1" + kWrong is the first wrong try's log line.
const std::string kWrong = ". Versuch: Das Passwort ist ungültig!";
// The third try's message also says that the function is aborted, and the window unloads after it.
const std::string kThird =
    "message: 3. Versuch: Das Passwort ist ungültig! Diese Funktion wird abgebrochen.";

class PasswordChangeTest : public UnlockedWindowTest {
  protected:
    // Each test starts with the change window open over an unlocked store holding two entries with
    // secrets.
    void SetUp() override {
        UnlockedWindowTest::SetUp();
        startWith({{"Bank", "DE00 1234", "4711"}, {"Mail", "anna", "geheim"}});
        open();
    }

    password::pwform& change() { return windows().change; }

    void open() {
        merkbox().Command8.click();
        ASSERT_TRUE(change().loaded());
    }

    // Empties the check box first, so each try holds only the given password, then clicks the
    // check button.
    void check(const std::string& password) {
        change().Text7.userEdit("");
        type(change().Text7, password);
        change().Command9.click();
    }
};

TEST_F(PasswordChangeTest, OpensWithTheCheckFrameOverTheNewPasswordBoxes) {
    EXPECT_TRUE(host.isModal(change()));
    EXPECT_TRUE(change().Frame2.visible());
    EXPECT_EQ(change().focus(), &change().Text7);
    EXPECT_FALSE(change().Command3.enabled());
    EXPECT_FALSE(change().Command4.enabled());
    EXPECT_EQ(change().Text1.passwordChar(), "#");
    EXPECT_EQ(change().Frame1.caption, " Bitte das Passwort 2 x eingeben ");
    // The main window waits.
    merkbox().Command4.click();
    EXPECT_EQ(merkbox().modus, FormMerkbox::kViewing);
}

TEST_F(PasswordChangeTest, TheCheckFrameCoversTheNewPasswordBoxesUntilTheCheck) {
    // Before the check, the frame hides both labels and both new-password boxes.
    EXPECT_EQ(coveredControls(change()),
              (std::vector<std::string>{"Bezeichnung2", "Text1", "Bezeichnung3", "Text2"}));
    // Plain text sends the focus to the first box, which cannot take it yet.
    userClick(change().Check1);
    EXPECT_EQ(change().focus(), &change().Text7);
    check(kMasterPassword);
    EXPECT_EQ(coveredControls(change()), std::vector<std::string>{});
    EXPECT_EQ(change().focus(), &change().Text1);
}

// After a wrong try and an empty one, the window is closed with a single message shown, and
// attempts stands at 2.
TEST_F(PasswordChangeTest, AnEmptyCheckClosesWithoutAWordAndKeepsTheCounter) {
    check("falsch");
    check("");
    EXPECT_FALSE(change().loaded());
    EXPECT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(change().attempts, 2);
}

// Wrong tries log messages 1 and 2, then the third message and the unload. attempts is back at 0,
// so the reopened window's next wrong try is number 1 again.
TEST_F(PasswordChangeTest, TheThirdWrongPasswordClosesAndTheNextOpeningCountsFromOne) {
    check("eins");
    check("zwei");
    check("drei");
    EXPECT_EQ(host.log,
              (std::vector<std::string>{"show modal: pwform", "message: 1" + kWrong,
                                        "message: 2" + kWrong, kThird, "unload: pwform"}));
    EXPECT_EQ(change().attempts, 0);
    open();
    check("vier");
    EXPECT_EQ(host.log.back(), "message: 1" + kWrong);
}

// Closing with Command1 keeps the counter, so the next wrong try in the reopened window is number
// 2.
TEST_F(PasswordChangeTest, TheCounterSurvivesClosingTheWindow) {
    check("falsch");
    change().Command1.click();
    EXPECT_FALSE(change().loaded());
    open();
    check("falsch");
    EXPECT_EQ(host.log.back(), "message: 2" + kWrong);
}

// A right password does not reset the counter: after two wrong tries and a right one, the next
// wrong try, even in the window opened anew, is already the third.
TEST_F(PasswordChangeTest, TwoWrongThenRightLeaveTheNextWrongTryTheThird) {
    check("eins");
    check("zwei");
    check(kMasterPassword);
    EXPECT_FALSE(change().Frame2.visible());
    EXPECT_TRUE(change().Command3.enabled());
    change().Command1.click();
    EXPECT_FALSE(change().loaded());
    open();
    EXPECT_TRUE(change().Frame2.visible());
    check("drei");
    EXPECT_EQ(host.log, (std::vector<std::string>{"show modal: pwform", "message: 1" + kWrong,
                                                  "message: 2" + kWrong, "unload: pwform",
                                                  "show modal: pwform", kThird, "unload: pwform"}));
    EXPECT_FALSE(change().loaded());
    EXPECT_EQ(change().attempts, 0);
    // The aborted third try leaves the stored master password as it was.
    EXPECT_TRUE(passwordOpens("Merkbox.mdb", kMasterPassword));
}

// Unlike Command1, Command10 resets the counter to 0 when it closes the window.
TEST_F(PasswordChangeTest, HidingTheFrameClosesTheWindowAndResetsTheCounter) {
    check("falsch");
    change().Command10.click();
    EXPECT_FALSE(change().loaded());
    EXPECT_EQ(change().attempts, 0);
}

// Saving the unchanged boxes after Yes unloads the window, and the record still opens with the
// master password.
TEST_F(PasswordChangeTest, AfterTheCheckTheBoxesHoldTheCurrentPasswordAndSaveItAgain) {
    check(kMasterPassword);
    EXPECT_FALSE(change().Frame2.visible());
    EXPECT_EQ(change().Text1.text(), kMasterPassword);
    EXPECT_EQ(change().Text2.text(), kMasterPassword);
    EXPECT_EQ(change().focus(), &change().Text1);
    EXPECT_TRUE(change().Command3.enabled());
    EXPECT_TRUE(change().Command4.enabled());
    host.answer(ui::Answer::Yes);
    change().Command3.click();
    EXPECT_EQ(host.log.back(), "unload: pwform");
    EXPECT_TRUE(passwordOpens("Merkbox.mdb", kMasterPassword));
}

// Command4 empties the new-password boxes. A save then is refused with the no-password message,
// and the window stays loaded.
TEST_F(PasswordChangeTest, NewEntriesThenSaveSaysNoPasswordWasGiven) {
    check(kMasterPassword);
    change().Command4.click();
    EXPECT_EQ(change().Text1.text(), "");
    EXPECT_EQ(change().focus(), &change().Text1);
    change().Command3.click();
    EXPECT_EQ(host.log.back(), "message: Sie haben kein Passwort eingegeben!");
    EXPECT_TRUE(change().loaded());
}

// Each click on Check1 empties Text7, and the masks switch between none and "#".
TEST_F(PasswordChangeTest, TheCheckBoxTwiceRestoresTheMasksAndEachClickEmptiesThePasswordBox) {
    change().Text7.userEdit("abc");
    userClick(change().Check1);
    EXPECT_EQ(change().Text1.passwordChar(), "");
    EXPECT_EQ(change().Text2.passwordChar(), "");
    EXPECT_EQ(change().Text7.text(), "");
    change().Text7.userEdit("abc");
    userClick(change().Check1);
    EXPECT_EQ(change().Text1.passwordChar(), "#");
    EXPECT_EQ(change().Text2.passwordChar(), "#");
    EXPECT_EQ(change().Text7.text(), "");
}

// Before the check, Enter in the second box shows no message and saves nothing, so the record
// still opens with the master password.
TEST_F(PasswordChangeTest, EnterInTheSecondBoxSavesOnlyAfterTheCheck) {
    change().Text1.userEdit("neu");
    change().Text2.userEdit("neu");
    typeKey(change().Text2, ui::kKeyEnter);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_TRUE(passwordOpens("Merkbox.mdb", kMasterPassword));
}

// An old copy of the file and a leaked old password must not open what was written since: the
// values sealed after the change do not open under the key of the old verifier.
TEST_F(PasswordChangeTest, ANewPasswordMakesANewKey) {
    // Keeps the record from before the change, to put it back after the new password is saved.
    const std::optional<std::string> before = readPassword("Merkbox.mdb");
    check(kMasterPassword);
    change().Command4.click();
    type(change().Text1, "Neu-Geheim");
    type(change().Text2, "Neu-Geheim");
    host.answer(ui::Answer::Yes);
    change().Command3.click();
    ASSERT_FALSE(change().loaded());

    // With the old record back, the old password passes the verifier, but its key opens no secret
    // sealed since. The unlock therefore ends the program with a single message.
    writePassword("Merkbox.mdb", before);
    restart();
    type(frage().Textpwfrage, kMasterPassword);
    EXPECT_THROW(frage().Command3.click(), ui::ProgramEnded);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text.rfind("Das Passwort öffnet die Datei „Merkbox.mdb“, aber "
                                          "keinen ihrer geheimen Werte",
                                          0),
              0u);
}

TEST_F(PasswordChangeTest, ANewPasswordKeepsEverySecretAndReplacesTheOldOne) {
    check(kMasterPassword);
    change().Command4.click();
    type(change().Text1, "Neu-Geheim");
    typeKey(change().Text1, ui::kKeyEnter);
    type(change().Text2, "Neu-Geheim");
    host.answer(ui::Answer::Yes);
    typeKey(change().Text2, ui::kKeyEnter);
    EXPECT_FALSE(change().loaded());
    EXPECT_EQ(host.log.back(), "unload: pwform");
    // Read with the new password, both entries must come back with every field intact.
    EXPECT_EQ(readEntries("Merkbox.mdb", "Neu-Geheim"),
              (std::vector<Entry>{{"Bank", "DE00 1234", "4711"}, {"Mail", "anna", "geheim"}}));

    restart();
    type(frage().Textpwfrage, kMasterPassword);
    frage().Command3.click();
    // The old password now counts as the first wrong try at unlock.
    EXPECT_EQ(host.log.back(), "message: 1" + kWrong);
    frage().Textpwfrage.userEdit("Neu-Geheim");
    frage().Command3.click();
    EXPECT_TRUE(merkbox().enabled());
    EXPECT_EQ(merkbox().Text4.text(), "4711");
}

// The proof compares with the verifier this run unlocked, not with whatever record the file holds
// by now.
TEST_F(PasswordChangeTest, AnotherStoresRecordInTheFileIsNoProof) {
    writeStore("Andere.mdb", {}, std::string("Fremd"));
    // Puts another store's record into this file while the window is open. A check with that
    // store's password must still fail as the first wrong try, with the frame still shown.
    writePassword("Merkbox.mdb", readPassword("Andere.mdb"));
    check("Fremd");
    EXPECT_TRUE(change().Frame2.visible());
    EXPECT_FALSE(change().Command3.enabled());
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, "1. Versuch: Das Passwort ist ungültig!");
}

}  // namespace
}  // namespace merkbox::testing
