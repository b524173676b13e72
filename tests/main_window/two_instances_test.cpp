/*
 * Starts a second window set on the same folder and store while the first runs, unlocked with the
 * same master password, and checks that interleaved saves from both keep every entry in the one
 * store file. startSecond builds the second WindowSet on its own FakeHost, unlocks it through
 * frage and asserts its window is enabled; newEntry and changePassword click through a window set
 * as a user would, queuing each Yes before the click that asks. The parameterised test changes the
 * password in the first copy, then checks that any write the second copy tries ends it with a stop
 * message and leaves the file as the first copy wrote it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "store/compaction.h"
#include "support/case_name.h"
#include "support/unlocked_window.h"
#include "ui/control_error.h"
#include "windows/window_set.h"

namespace merkbox::testing {
namespace {

// A second Merkbox started in the same folder while the first one runs.
class TwoInstancesTest : public UnlockedWindowTest {
  protected:
    void startSecond() {
        second_ = std::make_unique<WindowSet>(secondHost_, testEngine());
        second_->session.vault().setCostForTests(kTestCost);
        secondHost_.show(second_->merkbox, ui::Modality::Modeless);
        type(second_->frage.Textpwfrage, kMasterPassword);
        second_->frage.Command3.click();
        // Both copies unlock with kMasterPassword; the test stops here if the second window stays
        // disabled.
        ASSERT_TRUE(second_->merkbox.enabled());
    }

    main_window::FormMerkbox& secondWindow() { return second_->merkbox; }
    password::pwform& secondChange() { return second_->change; }

    // Changes the master password in a window set, through pwform as the user does.
    static void changePassword(windows::WindowSet& windows, FakeHost& answering,
                               const std::string& current, const std::string& next) {
        // The clicks follow pwform's order: the current password into Text7, then Command9 and
        // Command4, then the new password twice into Text1 and Text2, with the Yes queued before
        // Command3 so the question it asks is answered.
        windows.merkbox.Command8.click();
        type(windows.change.Text7, current);
        windows.change.Command9.click();
        windows.change.Command4.click();
        type(windows.change.Text1, next);
        type(windows.change.Text2, next);
        answering.answer(ui::Answer::Yes);
        windows.change.Command3.click();
    }

    // Saves one entry through Command4 and Command2; answering must be the host of the window
    // given, since each copy asks through its own host.
    static void newEntry(main_window::FormMerkbox& window, FakeHost& answering,
                         const Entry& entry) {
        window.Command4.click();
        type(window.Text1, *entry.name);
        type(window.Text2, *entry.account);
        type(window.Text3, *entry.pin);
        answering.answer(ui::Answer::Yes);
        window.Command2.click();
    }

    FakeHost secondHost_;
    // Null until startSecond runs.
    std::unique_ptr<WindowSet> second_;
};

TEST_F(TwoInstancesTest, NeitherReplacesTheStoreAndNoEntryIsLost) {
    startWith({{"Bank", "DE00", "4711"}, {"Mail", "anna", "pw"}});
    const std::string before = fileBytes("Merkbox.mdb");
    startSecond();
    // The second start found the store in use and opened it as it was.
    EXPECT_EQ(fileBytes("Merkbox.mdb"), before);

    newEntry(merkbox(), host, {"Erster", "1", "11"});
    newEntry(secondWindow(), secondHost_, {"Zweiter", "2", "22"});

    // Each changes an entry the other shows.
    select("Mail");
    merkbox().Command5.click();
    type(merkbox().Text3, "-neu");
    host.answer(ui::Answer::Yes);
    merkbox().Command2.click();
    // Item 0 of the second window's list is Bank, the entry the first window did not change.
    secondWindow().Combo1.userSelect(0);
    secondWindow().Command5.click();
    type(secondWindow().Text2, "-neu");
    secondHost_.answer(ui::Answer::Yes);
    secondWindow().Command2.click();

    // Both changes and both new entries are in the store, in table order, though each copy held an
    // entry the other then changed.
    EXPECT_EQ(readEntries("Merkbox.mdb"), (std::vector<Entry>{{"Bank", "DE00-neu", "4711"},
                                                              {"Mail", "anna", "pw-neu"},
                                                              {"Erster", "1", "11"},
                                                              {"Zweiter", "2", "22"}}));
    // No file besides the store is left in the folder.
    EXPECT_EQ(filesIn("."), std::vector<std::string>{"Merkbox.mdb"});
}

TEST_F(TwoInstancesTest, SavingInTurnNeverLooksLikeAChangeBehindTheirBacks) {
    startWith({{"Bank", "DE00", "4711"}, {"Mail", "anna", "pw"}});
    startSecond();
    newEntry(merkbox(), host, {"Erster", "1", "11"});
    newEntry(secondWindow(), secondHost_, {"Zweiter", "2", "22"});
    select("Bank");
    host.answer(ui::Answer::Yes);
    merkbox().Command3.click();
    secondWindow().Combo1.userSelect(0);
    secondWindow().Command5.click();
    type(secondWindow().Text1, " neu");
    secondHost_.answer(ui::Answer::Yes);
    secondWindow().Command2.click();

    // The second copy is dropped before restart, so only the first reopens the store.
    second_.reset();
    restart();
    type(frage().Textpwfrage, kMasterPassword);
    frage().Command3.click();
    ASSERT_TRUE(merkbox().enabled());
    // At the next start no message appears, so the saves made in turn left nothing that start
    // takes for a change made elsewhere.
    EXPECT_TRUE(host.messages.empty()) << host.messages[0].text;
    // Bank, deleted in the first copy, stays gone although the second copy saved a change to it
    // afterwards.
    EXPECT_EQ(merkbox().Combo1.items(), (std::vector<std::string>{"Mail", "Erster", "Zweiter"}));
}

// The stop message the second copy must show, compared verbatim.
const std::string kChangedElsewhere =
    "Das Passwort der Datei „Merkbox.mdb“ wurde inzwischen geändert, von einem anderen "
    "Merkbox-Programm oder außerhalb von Merkbox. Ihre Änderung wurde nicht gespeichert. Merkbox "
    "wird beendet; beim nächsten Start gilt das neue Passwort.";

// Declared ahead so SecondWrite's function can take the fixture.
class PasswordChangedElsewhereTest;

// What the second copy does after the first one changed the master password.
struct SecondWrite {
    std::string name;
    // Called on the fixture, so each write can use its helpers on the second copy.
    std::function<void(PasswordChangedElsewhereTest&)> write;
};

void PrintTo(const SecondWrite& write, std::ostream* out) {
    *out << write.name;
}

class PasswordChangedElsewhereTest : public TwoInstancesTest,
                                     public ::testing::WithParamInterface<SecondWrite> {
  public:
    void saveNew() { newEntry(secondWindow(), secondHost_, {"Zweiter", "2", "22"}); }
    void saveChange() {
        // Item 1 of the second window's list, opened for change with "!" appended to its PIN.
        secondWindow().Combo1.userSelect(1);
        secondWindow().Command5.click();
        type(secondWindow().Text3, "!");
        secondHost_.answer(ui::Answer::Yes);
        secondWindow().Command2.click();
    }
    void deleteShown() {
        secondWindow().Combo1.userSelect(0);
        secondHost_.answer(ui::Answer::Yes);
        secondWindow().Command3.click();
    }
    // The proof takes the password this run unlocked with, not the one the file holds by now;
    // passing it, this run's key still cannot write the file.
    void changeAgain() { changePassword(*second_, secondHost_, kMasterPassword, "Zweites"); }
};

// This run's key can no longer write the file: the second copy says so and ends, and the file
// keeps what the first one wrote, every value opening under the new password.
TEST_P(PasswordChangedElsewhereTest, TheOtherCopyEndsWithoutWriting) {
    const std::vector<Entry> entries = {{"Bank", "DE00", "4711"}, {"Mail", "anna", "pw"}};
    startWith(entries);
    startSecond();
    // The first copy sets the password to Erstes while the second still holds the key it unlocked
    // with.
    changePassword(windows(), host, kMasterPassword, "Erstes");
    // The change form must have closed before the changed bytes are taken.
    ASSERT_FALSE(windows().change.loaded());
    const std::string changed = fileBytes("Merkbox.mdb");

    // Each write must end the program from within the click by throwing ui::ProgramEnded.
    EXPECT_THROW(GetParam().write(*this), ui::ProgramEnded);
    ASSERT_FALSE(secondHost_.messages.empty());
    EXPECT_EQ(secondHost_.messages.back().text, kChangedElsewhere);
    EXPECT_EQ(secondHost_.messages.back().icon, ui::Icon::Stop);
    // The second host's last log entry must be the end of the program.
    EXPECT_EQ(secondHost_.log.back(), "end");
    EXPECT_TRUE(fileBytes("Merkbox.mdb") == changed) << "the second copy wrote the store";
    EXPECT_EQ(readEntries("Merkbox.mdb", "Erstes"), entries);
}

// The four writes the second copy tries: a new entry, a changed entry, a delete and a password
// change.
INSTANTIATE_TEST_SUITE_P(
    Writes, PasswordChangedElsewhereTest,
    ::testing::Values(
        SecondWrite{"NewEntry", [](PasswordChangedElsewhereTest& test) { test.saveNew(); }},
        SecondWrite{"ChangedEntry", [](PasswordChangedElsewhereTest& test) { test.saveChange(); }},
        SecondWrite{"Delete", [](PasswordChangedElsewhereTest& test) { test.deleteShown(); }},
        SecondWrite{"PasswordChange",
                    [](PasswordChangedElsewhereTest& test) { test.changeAgain(); }}),
    CaseName());

}  // namespace
}  // namespace merkbox::testing
