/*
 * Drives the main window's editing through its controls against a real store file and checks the
 * outcome. Command4 opens a new entry, Command5 opens a change of the shown entry, the Text1–Text3
 * boxes take the typed row, and save() answers the confirmation question. Every test starts from
 * UnlockedWindowTest with given entries. It then compares the FakeHost message log, the control
 * states, the modus and namegetippt fields, and the entries read back from Merkbox.mdb.
 * Parameterised suites check the common end state of both kinds of save, and the refusals when
 * another program renames or deletes the entry being changed.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "store/connection.h"
#include "support/case_name.h"
#include "support/sample_entries.h"
#include "support/unlocked_window.h"
#include "support/unprivileged.h"
#include "ui/controls.h"

namespace merkbox::testing {
namespace {

// Adds nothing to UnlockedWindowTest; AfterSaveTest derives from it to share the same setup.
class EditingTest : public UnlockedWindowTest {};

TEST_F(EditingTest, SaveInViewingDoesNothing) {
    startWith({kBank});
    const std::vector<std::string> before = rows();
    // Calls the click handler directly instead of clicking the control; in viewing it must ask
    // nothing, keep the six shown values and leave the store holding only kBank.
    merkbox().Command2_Click();
    EXPECT_TRUE(host.log.empty());
    EXPECT_EQ(rows(), before);
    EXPECT_EQ(readEntries("Merkbox.mdb"), std::vector<Entry>{kBank});
}

TEST_F(EditingTest, NoLeavesEditingAsItWasAndTheNextClickAsksAgain) {
    startWith({kBank});
    merkbox().Command4.click();
    typeRow("Neu", "1", "2");
    // Answering No keeps everything: the row stays in the boxes, Save stays enabled and modus
    // stays kNewEntry, so the user can still save.
    save(ui::Answer::No);
    EXPECT_EQ(host.log,
              std::vector<std::string>{"message: Möchten Sie diese Daten jetzt speichern?"});
    EXPECT_TRUE(merkbox().Text1.visible());
    EXPECT_EQ(merkbox().Text1.text(), "Neu");
    EXPECT_TRUE(merkbox().Command2.enabled());
    EXPECT_EQ(merkbox().modus, FormMerkbox::kNewEntry);
    save(ui::Answer::Yes);
    // The second save asks again, giving two messages in all; the earlier No did not turn the
    // question off.
    EXPECT_EQ(host.messages.size(), 2u);
    EXPECT_EQ(readEntries("Merkbox.mdb"), (std::vector<Entry>{kBank, {"Neu", "1", "2"}}));
}

TEST_F(EditingTest, NewEntryOnAnEmptyStoreIsListedAndCounted) {
    startWith({});
    merkbox().Command4.click();
    EXPECT_EQ(merkbox().focus(), &merkbox().Text1);
    EXPECT_EQ(merkbox().Label2.caption(), "Hier neue Daten eingeben");
    // Before any typing, the new entry has put focus in Text1 and its own heading in Label2.
    typeRow("Bank", "DE00 1234", "4711");
    save();
    EXPECT_EQ(merkbox().Combo1.items(), std::vector<std::string>{"Bank"});
    EXPECT_EQ(merkbox().Combo1.text(), "Bank");
    // The count caption takes the singular form for one entry; note the two spaces after the
    // number, as in the plural.
    EXPECT_EQ(merkbox().Label3.caption(), "1  Eintrag gespeichert");
    // rows() gives the shown row first (name, user, PIN), then the three edit boxes, which still
    // hold the saved text.
    EXPECT_EQ(rows(),
              (std::vector<std::string>{"Bank", "DE00 1234", "4711", "Bank", "DE00 1234", "4711"}));
    // Saving the first entry of an empty store enables Check1.
    EXPECT_TRUE(merkbox().Check1.enabled());
    EXPECT_EQ(readEntries("Merkbox.mdb"), std::vector<Entry>{kBank});
}

// After a save, both modes end in viewing with the same controls.
struct AfterSaveCase {
    // Suffix of each test name, read by the CaseName() generator given at instantiation.
    std::string name;
    // true types a new Club entry; false changes the selected Mail entry by appending to its PIN.
    bool newEntry;
};

class AfterSaveTest : public EditingTest, public ::testing::WithParamInterface<AfterSaveCase> {};

TEST_P(AfterSaveTest, ControlsReturnToViewing) {
    startWith({kBank, kMail});
    select("Mail");
    if (GetParam().newEntry) {
        merkbox().Command4.click();
        typeRow("Club", "7", "x");
    } else {
        merkbox().Command5.click();
        EXPECT_EQ(merkbox().focus(), &merkbox().Text1);
        EXPECT_EQ(merkbox().Label2.caption(), "Hier Daten ändern");
        type(merkbox().Text3, "!");
    }
    // Both editing modes disable delete, show Command6 and hide the list before the save; after it
    // each of these is undone and the edit boxes are hidden.
    EXPECT_FALSE(merkbox().Command3.enabled());
    EXPECT_TRUE(merkbox().Command6.visible());
    EXPECT_FALSE(merkbox().Combo1.visible());
    save();
    auto& window = merkbox();
    EXPECT_FALSE(window.Command2.enabled());
    EXPECT_FALSE(window.Command6.visible());
    EXPECT_TRUE(window.Combo1.visible());
    EXPECT_EQ(window.Label2.caption(), "Eintrag auswählen");
    EXPECT_FALSE(window.Text1.visible());
    EXPECT_FALSE(window.Text2.visible());
    EXPECT_FALSE(window.Text3.visible());
    EXPECT_TRUE(window.Command3.enabled());
    EXPECT_TRUE(window.Command5.enabled());
    EXPECT_EQ(window.modus, FormMerkbox::kViewing);
}

INSTANTIATE_TEST_SUITE_P(Modes, AfterSaveTest,
                         ::testing::Values(AfterSaveCase{"NewEntry", true},
                                           AfterSaveCase{"Change", false}),
                         CaseName());

// The saved new entry becomes current, so the following change and delete act on Club, not on the
// Bank selected before it.
TEST_F(EditingTest, ChangeAndDeleteAfterSavingANewEntryActOnTheNewOne) {
    startWith({kBank, kMail});
    select("Bank");
    merkbox().Command4.click();
    typeRow("Club", "7", "x");
    save();
    EXPECT_EQ(currentName(), "Club");
    merkbox().Command5.click();
    // userEdit empties the PIN box without a key press; the keys typed afterwards make the change
    // savable and give the new PIN.
    merkbox().Text3.userEdit("");
    type(merkbox().Text3, "neu");
    save();
    EXPECT_EQ(readEntries("Merkbox.mdb"), (std::vector<Entry>{kBank, kMail, {"Club", "7", "neu"}}));
    // Sets Yes as the answer to the delete question that Command3 asks; the store then drops Club
    // and keeps the other two entries.
    host.answer(ui::Answer::Yes);
    merkbox().Command3.click();
    EXPECT_EQ(readEntries("Merkbox.mdb"), (std::vector<Entry>{kBank, kMail}));
}

// A second Bank is stored and listed after Mail, and the count counts records, not distinct names.
// The later delete removes the new Bank and leaves the earlier one.
TEST_F(EditingTest, NewEntryWithTheNameOfAnotherIsStoredListedTwiceAndIsTheOneActedOn) {
    startWith({kBank, kMail});
    merkbox().Command4.click();
    typeRow("Bank", "zweites Konto", "1111");
    save();
    EXPECT_EQ(merkbox().Combo1.items(), (std::vector<std::string>{"Bank", "Mail", "Bank"}));
    EXPECT_EQ(merkbox().Label3.caption(), "3  Einträge gespeichert");
    // The saved entry is shown and current, not the earlier one of the same name.
    EXPECT_EQ(merkbox().Text5.text(), "zweites Konto");
    host.answer(ui::Answer::Yes);
    merkbox().Command3.click();
    EXPECT_EQ(readEntries("Merkbox.mdb"), (std::vector<Entry>{kBank, kMail}));
}

TEST_F(EditingTest, ChangeTypedOnlyIntoSecretBoxesLeavesTheListAlone) {
    startWith({kBank, kMail});
    select("Mail");
    int refills = 0;
    // Counts list refills, taking each Items update that leaves the list empty as the start of
    // one; Items updates that leave entries in the list do not count.
    merkbox().Combo1.setObserver([&](ui::Control& control, ui::Property property) {
        auto& list = static_cast<ui::ComboBox&>(control);
        // Example: clearing the list adds 1, and filling it again with Bank and Mail adds 0.
        refills += property == ui::Property::Items && list.items().empty() ? 1 : 0;
    });
    // A marker caption shows whether the save rewrote the count label; a save that does not refill
    // leaves the marker in place.
    merkbox().Label3.setCaption("unberührt");
    merkbox().Command5.click();
    type(merkbox().Text2, "x");
    type(merkbox().Text3, "y");
    save();
    EXPECT_EQ(refills, 0);
    EXPECT_EQ(merkbox().Label3.caption(), "unberührt");
    // Index 1 is Mail; the typed characters end up appended to its stored user and PIN.
    EXPECT_EQ(readEntries("Merkbox.mdb")[1], (Entry{"Mail", "anna@example.orgx", "geheimy"}));

    // A key in the name box, even one that changes nothing in the end, makes every save refill.
    merkbox().Command5.click();
    type(merkbox().Text1, "x");
    // The Backspace undoes the x, so the name text is as before, yet namegetippt is now
    // kNameTyped.
    typeKey(merkbox().Text1, ui::kKeyBackspace);
    save();
    EXPECT_EQ(refills, 1);
    EXPECT_EQ(merkbox().Label3.caption(), "2  Einträge gespeichert");
    EXPECT_EQ(merkbox().namegetippt, FormMerkbox::kNameTyped);
    // namegetippt stays set after the save, so this change, which touches only Text2, refills the
    // list again and raises the count to 2.
    merkbox().Command5.click();
    type(merkbox().Text2, "z");
    save();
    EXPECT_EQ(refills, 2);
    // The refills rebuild the same two names, with no entry listed twice.
    EXPECT_EQ(merkbox().Combo1.items(), (std::vector<std::string>{"Bank", "Mail"}));
}

// The key needs to change nothing: a Backspace in the empty Text2 is enough to enable saving a new
// entry.
TEST_F(EditingTest, FirstKeyInANewEntryEnablesSavingEvenWithEmptyBoxes) {
    startWith({kBank});
    merkbox().Command4.click();
    EXPECT_FALSE(merkbox().Command2.enabled());
    typeKey(merkbox().Text2, ui::kKeyBackspace);
    EXPECT_TRUE(merkbox().Command2.enabled());
    // Check1 is disabled by hand to show that this save, on a store that already holds kBank,
    // leaves it disabled, unlike the first save into an empty store.
    merkbox().Check1.setEnabled(false);
    save();
    // Only the save question is shown; an entry with all three values empty is stored without a
    // warning.
    EXPECT_TRUE(host.messages.size() == 1u);
    EXPECT_EQ(readEntries("Merkbox.mdb"), (std::vector<Entry>{kBank, {"", "", ""}}));
    EXPECT_FALSE(merkbox().Check1.enabled());
    EXPECT_EQ(merkbox().Label3.caption(), "2  Einträge gespeichert");
}

TEST_F(EditingTest, StoredValuesAreExactlyTheTypedTextAndComeBackAfterARestart) {
    startWith({});
    merkbox().Command4.click();
    // Leading and trailing spaces, a blank-only user, non-ASCII letters and both kinds of quote
    // must survive unchanged.
    typeRow(" Grüße # ", "  ", "ÄÖÜß€ 'x' \"y\"");
    save();
    // After the restart the store opens only through the frage prompt with the master password;
    // only then are the rows read back from the file.
    restart();
    type(frage().Textpwfrage, kMasterPassword);
    frage().Command3.click();
    EXPECT_EQ(rows(), (std::vector<std::string>{" Grüße # ", "  ", "ÄÖÜß€ 'x' \"y\"", " Grüße # ",
                                                "  ", "ÄÖÜß€ 'x' \"y\""}));
}

// A store its owner made read-only opens and shows its entries; the file refuses a save, which is
// reported as any failed save. The start runs as a user the file permissions bind.
TEST_F(EditingTest, ReadOnlyStoreIsShownAndASaveIsReportedAsFailed) {
    writeStore("Merkbox.mdb", {kBank});
    // Only the owner may read the file, so the unprivileged run below cannot write it.
    std::filesystem::permissions("Merkbox.mdb", std::filesystem::perms::owner_read);
    // runUnprivileged returns the lambda's string, so every finding made inside is packed into
    // outcome and checked after the call returns.
    const std::string outcome = runUnprivileged(Handover::FolderAndFiles, [&] {
        start();
        type(frage().Textpwfrage, kMasterPassword);
        frage().Command3.click();
        const std::string shown = rows()[0];
        // Drops the messages from the start, so that after the save index 0 is the question and
        // index 1 the failure report.
        host.messages.clear();
        merkbox().Command4.click();
        typeRow("Neu", "1", "2");
        save();
        if (host.messages.size() != 2) {
            // With any other count, the count itself goes into outcome so that the failed
            // expectation shows it.
            return shown + " | " + std::to_string(host.messages.size()) + " messages";
        }
        return shown + " | " + host.messages[1].text;
    });
    // rfind at position 0 checks only that the report starts with this line; the reason that
    // follows it is not compared here.
    EXPECT_EQ(outcome.rfind("Bank | Die Daten konnten nicht gespeichert werden.", 0), 0u)
        << outcome;
    // The failed save leaves both the permissions and the stored entries as they were.
    EXPECT_EQ(std::filesystem::status("Merkbox.mdb").permissions(),
              std::filesystem::perms::owner_read);
    EXPECT_EQ(readEntries("Merkbox.mdb"), std::vector<Entry>{kBank});
}

// A store that refuses the new entry: the user is told, and nothing typed is lost.
TEST_F(EditingTest, FailedSaveKeepsTheTypedEntryForAnotherTry) {
    // The save waits for the other program's lock as long as the engine says, then gives up; a
    // short wait fails it the same way as the program's 5 s, sooner.
    auto engine = testEngine();
    engine->setBusyTimeout(std::chrono::milliseconds(100));
    startWith({kBank}, std::move(engine));
    merkbox().Command4.click();
    typeRow("Neu", "1", "2");
    {
        // Another program holds the store locked for writing for longer than a save waits.
        store::Connection other("Merkbox.mdb", testKey());
        // BEGIN EXCLUSIVE holds the write lock for longer than the 100 ms the save waits; the
        // ROLLBACK at the end frees it without any change.
        other.execute("BEGIN EXCLUSIVE");
        // Which of the edit boxes were in view behind each message box.
        std::vector<std::vector<bool>> editRowShown;
        // Records the edit row's visibility as each message box comes up; both the question and
        // the failure report must appear with the row still shown.
        host.onMessage = [&](const FakeHost::Message&) {
            editRowShown.push_back(
                {merkbox().Text1.visible(), merkbox().Text2.visible(), merkbox().Text3.visible()});
        };
        save();
        host.onMessage = nullptr;
        // ASSERT rather than EXPECT, since the checks below read index 1.
        ASSERT_EQ(host.messages.size(), 2u);
        EXPECT_EQ(editRowShown,
                  (std::vector<std::vector<bool>>{{true, true, true}, {true, true, true}}));
        EXPECT_EQ(host.messages[1].icon, ui::Icon::Exclamation);
        EXPECT_EQ(host.messages[1].text.rfind("Die Daten konnten nicht gespeichert werden.", 0),
                  0u);
        // The report names the store file.
        EXPECT_NE(host.messages[1].text.find("Merkbox.mdb"), std::string::npos);
        EXPECT_TRUE(merkbox().Text1.visible());
        EXPECT_EQ(merkbox().Text1.text(), "Neu");
        EXPECT_FALSE(merkbox().Combo1.visible());
        EXPECT_TRUE(merkbox().Command2.enabled());
        EXPECT_EQ(merkbox().modus, FormMerkbox::kNewEntry);
        // A failed save does not refill the list.
        EXPECT_EQ(merkbox().Combo1.items(), std::vector<std::string>{"Bank"});
        other.execute("ROLLBACK");
    }
    // With the lock released, the same typed row is saved and the list is refilled with it.
    save();
    EXPECT_EQ(readEntries("Merkbox.mdb"), (std::vector<Entry>{kBank, {"Neu", "1", "2"}}));
    EXPECT_EQ(merkbox().Combo1.items(), (std::vector<std::string>{"Bank", "Neu"}));
}

// Another program renames or deletes the entry being changed. The save is refused with the
// reason and the typed row stays; only an entry that is still stored takes the row at the
// next save. A change opened on a name that no record bears any more finds nothing to store
// into and says so instead of showing the row as saved.
struct ChangedElsewhereCase {
    std::string name;
    std::string beforeSelecting;  // SQL another program runs before "Mail" is selected
    std::string beforeChanging;   // SQL it runs after "Mail" is shown, before the change opens
    std::string whileChanging;    // SQL it runs after the change was opened
    // Middle paragraph of the expected report, between the fixed first line and the note that the
    // input is kept.
    std::string reason;
    std::string typedPin;  // the PIN shown when the change opened, and "!" typed after it
    // Store contents after the second save: a record that is still there takes the row, and a
    // deleted or never-found one takes nothing.
    std::vector<Entry> storedAfterTwoSaves;
};

// gtest prints a parameter through this overload; only the case name is shown.
void PrintTo(const ChangedElsewhereCase& elsewhere, std::ostream* out) {
    *out << elsewhere.name;
}

class ChangedElsewhereTest : public UnlockedWindowTest,
                             public ::testing::WithParamInterface<ChangedElsewhereCase> {};

TEST_P(ChangedElsewhereTest, SaveIsRefusedWithItsReasonAndTheRowStays) {
    const ChangedElsewhereCase& elsewhere = GetParam();
    startWith({kBank, kMail});
    // Each stage runs its SQL only when it is non-empty, so one case chooses when the other
    // program acts.
    if (!elsewhere.beforeSelecting.empty()) {
        executeSql("Merkbox.mdb", elsewhere.beforeSelecting);
    }
    select("Mail");
    if (!elsewhere.beforeChanging.empty()) {
        executeSql("Merkbox.mdb", elsewhere.beforeChanging);
    }
    merkbox().Command5.click();
    if (!elsewhere.whileChanging.empty()) {
        executeSql("Merkbox.mdb", elsewhere.whileChanging);
    }
    type(merkbox().Text3, "!");
    // The snapshot is taken after the outside change, so the first save is checked to write
    // nothing at all.
    const std::vector<Entry> before = readEntries("Merkbox.mdb");
    save();
    ASSERT_EQ(host.messages.size(), 2u);
    // The report is the fixed first line, the case's reason and the note that the input stays,
    // joined by blank lines.
    EXPECT_EQ(host.messages[1].text, "Die Daten konnten nicht gespeichert werden.\r\n\r\n" +
                                         elsewhere.reason +
                                         "\r\n\r\nIhre Eingaben sind noch da: Sie können es "
                                         "noch einmal versuchen oder die Bearbeitung verlassen.");
    EXPECT_EQ(readEntries("Merkbox.mdb"), before);
    EXPECT_TRUE(merkbox().Text1.visible());
    EXPECT_EQ(merkbox().Text3.text(), elsewhere.typedPin);
    EXPECT_EQ(merkbox().modus, FormMerkbox::kChanging);
    // The second save shows how the cases differ; the store must then match storedAfterTwoSaves.
    save();
    EXPECT_EQ(readEntries("Merkbox.mdb"), elsewhere.storedAfterTwoSaves);
}

// Reason given when the entry read as the change opened has since been altered or removed; it
// announces that a changed entry is replaced at the next save.
const std::string kEntryChanged =
    "Der Eintrag wurde inzwischen in der Datei „Merkbox.mdb“ geändert oder gelöscht, von einem "
    "anderen Merkbox-Programm oder außerhalb von Merkbox. Ein geänderter Eintrag wird beim "
    "nächsten Speichern durch Ihre Eingaben ersetzt.";
// Reason given when the shown name no longer has a record, so a change has nothing to store into.
const std::string kEntryGone =
    "Der angezeigte Eintrag steht nicht mehr in der Datei „Merkbox.mdb“: Er wurde inzwischen "
    "umbenannt oder gelöscht, von einem anderen Merkbox-Programm oder außerhalb von Merkbox.";

// In the first three cases the rename or delete comes after Mail was selected. The second save
// then writes the row back under Mail, or stores nothing when the entry was deleted. In the last
// case Mail was renamed before it was selected, so the change opens showing PIN 4711. Both saves
// are then refused, and Post keeps its old values.
INSTANTIATE_TEST_SUITE_P(
    Writes, ChangedElsewhereTest,
    ::testing::Values(ChangedElsewhereCase{"RenamedWhileChanging",
                                           "",
                                           "",
                                           "UPDATE Haupt SET name = 'Post' WHERE name = 'Mail'",
                                           kEntryChanged,
                                           "geheim!",
                                           {kBank, {"Mail", "anna@example.org", "geheim!"}}},
                      ChangedElsewhereCase{"RenamedBetweenShowingAndChanging",
                                           "",
                                           "UPDATE Haupt SET name = 'Post' WHERE name = 'Mail'",
                                           "",
                                           kEntryChanged,
                                           "geheim!",
                                           {kBank, {"Mail", "anna@example.org", "geheim!"}}},
                      ChangedElsewhereCase{"DeletedWhileChanging",
                                           "",
                                           "",
                                           "DELETE FROM Haupt WHERE name = 'Mail'",
                                           kEntryChanged,
                                           "geheim!",
                                           {kBank}},
                      ChangedElsewhereCase{"RenamedBeforeItWasSelected",
                                           "UPDATE Haupt SET name = 'Post' WHERE name = 'Mail'",
                                           "",
                                           "",
                                           kEntryGone,
                                           "4711!",
                                           {kBank, {"Post", "anna@example.org", "geheim"}}}),
    CaseName());

}  // namespace
}  // namespace merkbox::testing
