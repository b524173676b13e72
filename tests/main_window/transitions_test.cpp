/*
 * Drives the main window through scripted sequences of user steps and checks the state each
 * sequence leaves behind. Each TransitionCase gives the entries to start with, a list of Steps and
 * an End. The parameterised test loads the start entries and plays every Step through run, which
 * turns each Act into a click, a typed text, a selection or a direct SQL update. It then compares
 * the rows, which controls are shown, modus, the caption, the save button, the list, where the
 * record set stands and the store as read back against End. Cases are built from the step helpers
 * and constants below, and then joins shared step prefixes.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "support/case_name.h"
#include "support/sample_entries.h"
#include "support/unlocked_window.h"

namespace merkbox::testing {
namespace {

// What the user does, one step at a time.
enum class Act { Select, New, Change, Type, SaveYes, SaveNo, Leave, DeleteYes, RenameElsewhere };

// One user action; only Select, Type and RenameElsewhere use text, and only Type uses box, so the
// other acts leave both at their defaults.
struct Step {
    Act act;
    std::string text{};               // the name selected or renamed, or the text typed
    // A pointer to member, applied in run as window.*box, so a Step can name a box before any
    // window exists.
    ui::TextBox FormMerkbox::*box{};  // the edit box typed into
};

// A selection in the list by name; run hands text to select.
Step pick(const std::string& name) {
    return {Act::Select, name};
}
// Typing into the edit boxes of the name, the account number and the PIN.
Step typeName(const std::string& text) {
    return {Act::Type, text, &FormMerkbox::Text1};
}
Step typeAccount(const std::string& text) {
    return {Act::Type, text, &FormMerkbox::Text2};
}
Step typePin(const std::string& text) {
    return {Act::Type, text, &FormMerkbox::Text3};
}
// Acts that need neither text nor box, shared by every case.
const Step kNew{Act::New};
const Step kChange{Act::Change};
const Step kSaveYes{Act::SaveYes};
const Step kSaveNo{Act::SaveNo};
const Step kLeave{Act::Leave};
const Step kDeleteYes{Act::DeleteYes};
// Another program renames the entry of this name to "Post".
Step renameElsewhere(const std::string& name) {
    return {Act::RenameElsewhere, name};
}

// Label2's caption in each mode, compared verbatim with End.caption.
const std::string kViewingCaption = "Eintrag auswählen";
const std::string kNewCaption = "Hier neue Daten eingeben";
const std::string kChangeCaption = "Hier Daten ändern";

// Where the entry record set stands when it has no current record.
const std::string kPastEnd = "<past end>";

// The window and the store after the last step.
struct End {
    std::vector<std::string> rows;  // display row, then edit row
    bool editing;                   // the edit row and Command6 in the list's place
    // One of kViewing, kChanging or kNewEntry; it need not agree with caption: after leaving,
    // modus keeps the mode just left while caption already reads kViewingCaption.
    std::int16_t modus;
    std::string caption;  // of Label2
    // Compared with Command2.enabled().
    bool saveEnabled;
    // Combo1's items, in order.
    std::vector<std::string> list;
    // Combo1's text, which can name an entry the record set no longer stands on, as in the last
    // case.
    std::string listText;
    // The current record's name, or kPastEnd when the record set is at end of file.
    std::string current;
    std::vector<Entry> stored;  // read back on a connection of its own
};

// One parameter of the suite; PrintTo prints only name, so failure output names the case instead
// of dumping its contents.
struct TransitionCase {
    std::string name;
    std::vector<Entry> start;
    std::vector<Step> steps;
    End end;
};

void PrintTo(const TransitionCase& transition, std::ostream* out) {
    *out << transition.name;
}

// Rows when the edit row holds what the display row shows, as after a save or a leave.
std::vector<std::string> twice(const Entry& entry) {
    return {*entry.name, *entry.account, *entry.pin, *entry.name, *entry.account, *entry.pin};
}
// Rows when the edit row differs from the display row; for a new entry, the shown entry above and
// kEmpty below.
std::vector<std::string> shownAndEdited(const Entry& shown, const Entry& edited) {
    return {*shown.name, *shown.account, *shown.pin, *edited.name, *edited.account, *edited.pin};
}

// Expected entries: kNeu is what kNewRowTyped types, kMailChanged is Mail with "!" appended to its
// PIN, kUnnamed is a save with only account and PIN typed, kPost is the Mail entry after
// renameElsewhere, and kSecondBank is kBan with "k" typed after its name.
const Entry kNeu{"Neu", "1", "2"};
const Entry kEmpty{"", "", ""};
const Entry kMailChanged{"Mail", "anna@example.org", "geheim!"};
const Entry kUnnamed{"", "1", "2"};
const Entry kPost{"Post", "anna@example.org", "geheim"};
const Entry kBan{"Ban", "9", "8"};
const Entry kSecondBank{"Bank", "9", "8"};

// The list's items, and the entries stored, in table order.
template <typename... Names>
std::vector<std::string> listing(const Names&... names) {
    return {names...};
}
template <typename... Entries>
std::vector<Entry> storing(const Entries&... entries) {
    return {entries...};
}

// Short names for the window's mode constants, as End.modus holds them.
constexpr std::int16_t kViewing = FormMerkbox::kViewing;
constexpr std::int16_t kChanging = FormMerkbox::kChanging;
constexpr std::int16_t kNewEntry = FormMerkbox::kNewEntry;

class TransitionsTest : public UnlockedWindowTest,
                        public ::testing::WithParamInterface<TransitionCase> {
  protected:
    // Plays one Step on the current window; each Act maps to exactly one action.
    void run(const Step& step) {
        auto& window = merkbox();
        switch (step.act) {
            case Act::Select:
                select(step.text);
                break;
            case Act::New:
                // Command4 starts a new entry, Command5 a change and Command6 leaves editing.
                window.Command4.click();
                break;
            case Act::Change:
                window.Command5.click();
                break;
            case Act::Type:
                // The member pointer is resolved on this window, so the text goes to the box the
                // Step named, appended to what it already holds, as "geheim" plus "!" gives
                // "geheim!".
                type(window.*step.box, step.text);
                break;
            case Act::SaveYes:
                save(ui::Answer::Yes);
                break;
            case Act::SaveNo:
                save(ui::Answer::No);
                break;
            case Act::Leave:
                window.Command6.click();
                break;
            case Act::DeleteYes:
                // The Yes is queued before Command3 is clicked, so the confirmation the delete
                // asks for during the click is already answered.
                host.answer(ui::Answer::Yes);
                window.Command3.click();
                break;
            case Act::RenameElsewhere:
                // Changes the store file behind the window's back; the window's list and record
                // set are not told, which is what the last case depends on.
                executeSql("Merkbox.mdb",
                           "UPDATE Haupt SET name = 'Post' WHERE name = '" + step.text + "'");
                break;
        }
    }

    // The current record's name, or kPastEnd.
    std::string whereTheRecordSetStands() {
        // Eof stands for no current record, as after a delete or after a search for a name no
        // record bears.
        return merkbox().Daten1.Recordset().Eof() ? kPastEnd : currentName();
    }
};

TEST_P(TransitionsTest, EndsAsDescribedAndStoresOnlyWhatWasSaved) {
    const TransitionCase& transition = GetParam();
    startWith(transition.start);
    for (const Step& step : transition.steps) {
        run(step);
    }
    const End& end = transition.end;
    auto& window = merkbox();
    EXPECT_EQ(rows(), end.rows);
    // Text1, Text2, Text3 and Command6 must be shown exactly while editing and Combo1 exactly
    // while not, so this loop and the next check together test that the two swap places.
    for (const ui::Control* shownWhileEditing : std::vector<const ui::Control*>{
             &window.Text1, &window.Text2, &window.Text3, &window.Command6}) {
        // The control's name labels which of the four failed.
        EXPECT_EQ(shownWhileEditing->visible(), end.editing) << shownWhileEditing->name();
    }
    EXPECT_EQ(window.Combo1.visible(), !end.editing);
    EXPECT_EQ(window.modus, end.modus);
    EXPECT_EQ(window.Label2.caption(), end.caption);
    EXPECT_EQ(window.Command2.enabled(), end.saveEnabled);
    EXPECT_EQ(window.Combo1.items(), end.list);
    EXPECT_EQ(window.Combo1.text(), end.listText);
    EXPECT_EQ(whereTheRecordSetStands(), end.current);
    // The store is read from the file, so a change that reached only the window fails here.
    EXPECT_EQ(readEntries("Merkbox.mdb"), end.stored);
}

// Start store of most cases, in table order; kTwoNames is the list it fills.
const std::vector<Entry> kTwo{kBank, kMail};
const std::vector<std::string> kTwoNames{"Bank", "Mail"};
// Shared prefix: select Mail, start a new entry and type Neu, 1 and 2, which a save stores as
// kNeu.
const std::vector<Step> kNewRowTyped{pick("Mail"), kNew, typeName("Neu"), typeAccount("1"),
                                     typePin("2")};
// Shared prefix: select Mail, open it for change and append "!" to its PIN, which a save stores as
// kMailChanged.
const std::vector<Step> kChangeTyped{pick("Mail"), kChange, typePin("!")};

// steps is taken by value, so the shared prefixes passed in are never altered.
std::vector<Step> then(std::vector<Step> steps, const std::vector<Step>& more) {
    steps.insert(steps.end(), more.begin(), more.end());
    return steps;
}

// Each End lists rows, editing, modus, caption, saveEnabled, list, listText, current and stored,
// in that order. For example, in NewThenChangeThenSaveStoresIntoTheShownEntry the typed Neu
// overwrites the shown Mail instead of adding a row, so the list reads Bank, Neu and Mail is gone
// from the store.
INSTANTIATE_TEST_SUITE_P(
    Sequences, TransitionsTest,
    ::testing::Values(
        // From viewing.
        TransitionCase{"NewOpensEmptyBoxes",
                       kTwo,
                       {pick("Mail"), kNew},
                       {shownAndEdited(kMail, kEmpty), true, kNewEntry, kNewCaption, false,
                        kTwoNames, "Mail", "Mail", kTwo}},
        TransitionCase{"ChangeOpensTheShownEntry",
                       kTwo,
                       {pick("Mail"), kChange},
                       {twice(kMail), true, kChanging, kChangeCaption, false, kTwoNames, "Mail",
                        "Mail", kTwo}},
        TransitionCase{"DeleteEmptiesTheRowsAndLeavesNoCurrentRecord",
                       kTwo,
                       {pick("Mail"), kDeleteYes},
                       {twice(kEmpty), false, kViewing, kViewingCaption, false, listing("Bank"), "",
                        kPastEnd, storing(kBank)}},
        // Saving, refusing and leaving.
        TransitionCase{"NewThenSaveStoresAndShowsTheNewEntry",
                       kTwo,
                       then(kNewRowTyped, {kSaveYes}),
                       {twice(kNeu), false, kViewing, kViewingCaption, false,
                        listing("Bank", "Mail", "Neu"), "Neu", "Neu", storing(kBank, kMail, kNeu)}},
        TransitionCase{"NewThenNoStaysInNewEntry",
                       kTwo,
                       then(kNewRowTyped, {kSaveNo}),
                       {shownAndEdited(kMail, kNeu), true, kNewEntry, kNewCaption, true, kTwoNames,
                        "Mail", "Mail", kTwo}},
        TransitionCase{"NewThenLeaveStoresNothing",
                       kTwo,
                       then(kNewRowTyped, {kLeave}),
                       {twice(kMail), false, kNewEntry, kViewingCaption, true, kTwoNames, "Mail",
                        "Mail", kTwo}},
        TransitionCase{"ChangeThenSaveStoresIntoTheShownEntry",
                       kTwo,
                       then(kChangeTyped, {kSaveYes}),
                       {twice(kMailChanged), false, kViewing, kViewingCaption, false, kTwoNames,
                        "Mail", "Mail", storing(kBank, kMailChanged)}},
        TransitionCase{"ChangeThenNoStaysInChanging",
                       kTwo,
                       then(kChangeTyped, {kSaveNo}),
                       {shownAndEdited(kMail, kMailChanged), true, kChanging, kChangeCaption, true,
                        kTwoNames, "Mail", "Mail", kTwo}},
        TransitionCase{"ChangeThenLeaveRestoresTheStoredValues",
                       kTwo,
                       then(kChangeTyped, {kLeave}),
                       {twice(kMail), false, kChanging, kViewingCaption, true, kTwoNames, "Mail",
                        "Mail", kTwo}},
        TransitionCase{"SaveAfterLeavingAChangeStoresNothing",
                       kTwo,
                       then(kChangeTyped, {kLeave, kSaveYes}),
                       {twice(kMail), false, kViewing, kViewingCaption, false, kTwoNames, "Mail",
                        "Mail", kTwo}},
        TransitionCase{"SelectingAfterLeavingReturnsToViewing",
                       kTwo,
                       then(kChangeTyped, {kLeave, pick("Bank")}),
                       {twice(kBank), false, kViewing, kViewingCaption, true, kTwoNames, "Bank",
                        "Bank", kTwo}},
        // New entry, then change: the typed text stays and goes into the shown entry.
        TransitionCase{"NewThenChangeKeepsTheTypedText",
                       kTwo,
                       then(kNewRowTyped, {kChange}),
                       {shownAndEdited(kMail, kNeu), true, kChanging, kChangeCaption, true,
                        kTwoNames, "Mail", "Mail", kTwo}},
        TransitionCase{"NewThenChangeThenSaveStoresIntoTheShownEntry",
                       kTwo,
                       then(kNewRowTyped, {kChange, kSaveYes}),
                       {twice(kNeu), false, kViewing, kViewingCaption, false,
                        listing("Bank", "Neu"), "Neu", "Neu", storing(kBank, kNeu)}},
        // Right after start-up the first entry is shown and current, though none is selected.
        TransitionCase{"NewThenChangeRightAfterStartSavesIntoTheFirstEntry",
                       kTwo,
                       {kNew, typeName("Neu"), typeAccount("1"), typePin("2"), kChange, kSaveYes},
                       {twice(kNeu), false, kViewing, kViewingCaption, false,
                        listing("Neu", "Mail"), "Neu", "Neu", storing(kNeu, kMail)}},
        // Without a key in the name box the name stays empty: the list is not refilled, its
        // text names no saved entry, so no selection runs and modus stays as it was.
        TransitionCase{"NewThenChangeWithoutANameStoresAnEmptyNameAndKeepsModus",
                       kTwo,
                       {pick("Mail"), kNew, typeAccount("1"), typePin("2"), kChange, kSaveYes},
                       {twice(kUnnamed), false, kChanging, kViewingCaption, false, kTwoNames,
                        "Mail", "", storing(kBank, kUnnamed)}},
        // Change, then new entry: the pending change is dropped.
        TransitionCase{"ChangeThenNewEmptiesTheBoxes",
                       kTwo,
                       then(kChangeTyped, {kNew}),
                       {shownAndEdited(kMail, kEmpty), true, kNewEntry, kNewCaption, true,
                        kTwoNames, "Mail", "Mail", kTwo}},
        TransitionCase{
            "ChangeThenNewThenSaveAddsAnEntryAndLeavesTheOtherAlone",
            kTwo,
            then(kChangeTyped, {kNew, typeName("Neu"), typeAccount("1"), typePin("2"), kSaveYes}),
            {twice(kNeu), false, kViewing, kViewingCaption, false, listing("Bank", "Mail", "Neu"),
             "Neu", "Neu", storing(kBank, kMail, kNeu)}},
        TransitionCase{"ChangeThenNewThenLeaveStoresNothing",
                       kTwo,
                       then(kChangeTyped, {kNew, typeName("Neu"), kLeave}),
                       {twice(kMail), false, kNewEntry, kViewingCaption, true, kTwoNames, "Mail",
                        "Mail", kTwo}},
        // The same button twice.
        TransitionCase{"NewTwiceEmptiesTheBoxesAgain",
                       kTwo,
                       then(kNewRowTyped, {kNew}),
                       {shownAndEdited(kMail, kEmpty), true, kNewEntry, kNewCaption, true,
                        kTwoNames, "Mail", "Mail", kTwo}},
        TransitionCase{
            "NewTwiceThenSaveStoresOneEntry",
            kTwo,
            then(kNewRowTyped, {kNew, typeName("Club"), typeAccount("7"), typePin("x"), kSaveYes}),
            {twice(kClub), false, kViewing, kViewingCaption, false, listing("Bank", "Mail", "Club"),
             "Club", "Club", storing(kBank, kMail, kClub)}},
        TransitionCase{"ChangeTwiceKeepsTheBoxes",
                       kTwo,
                       then(kChangeTyped, {kChange}),
                       {shownAndEdited(kMail, kMailChanged), true, kChanging, kChangeCaption, true,
                        kTwoNames, "Mail", "Mail", kTwo}},
        TransitionCase{"ChangeTwiceThenSaveStoresTheTypedText",
                       kTwo,
                       then(kChangeTyped, {kChange, kSaveYes}),
                       {twice(kMailChanged), false, kViewing, kViewingCaption, false, kTwoNames,
                        "Mail", "Mail", storing(kBank, kMailChanged)}},
        // After a delete there is no current record to remember; the save makes the new one
        // current.
        TransitionCase{"NewAfterADeleteThenSaveStoresAndShowsTheNewEntry",
                       kTwo,
                       {pick("Mail"), kDeleteYes, kNew, typeName("Neu"), typeAccount("1"),
                        typePin("2"), kSaveYes},
                       {twice(kNeu), false, kViewing, kViewingCaption, false,
                        listing("Bank", "Neu"), "Neu", "Neu", storing(kBank, kNeu)}},
        // The selection after the save finds the earlier entry of the same name; the changed
        // one is made current and shown again.
        TransitionCase{"ChangeToTheNameOfAnEarlierEntryShowsTheChangedOne",
                       storing(kBank, kBan),
                       {pick("Ban"), kChange, typeName("k"), kSaveYes},
                       {twice(kSecondBank), false, kViewing, kViewingCaption, false,
                        listing("Bank", "Bank"), "Bank", "Bank", storing(kBank, kSecondBank)}},
        // A listed name that no record bears any more: nothing is shown, nothing is reset, and
        // the search ends past the last record.
        TransitionCase{"SelectingANameNoRecordBearsChangesNothing",
                       kTwo,
                       {pick("Bank"), kChange, kLeave, renameElsewhere("Mail"), pick("Mail")},
                       {twice(kBank), false, kChanging, kViewingCaption, false, kTwoNames, "Mail",
                        kPastEnd, storing(kBank, kPost)}}),
    CaseName());

}  // namespace
}  // namespace merkbox::testing
