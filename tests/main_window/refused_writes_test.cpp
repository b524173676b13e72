/*
 * Makes a delete, a password change and a saved new entry fail on a full disk, a read-only store
 * or a read-only folder. It then checks the report and what the window shows afterwards. attempt()
 * writes a two-entry store, applies the refusal before or after the start, and drives the
 * operation through the controls. It returns seen(), one line that joins the last message with the
 * operation's view. Each case compares that line as a whole, then checks that the store still
 * holds both entries under the master password.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "password/pwform.h"
#include "support/case_name.h"
#include "support/failing_disk.h"
#include "support/unlocked_window.h"
#include "support/unprivileged.h"

namespace merkbox::testing {
namespace {

// The two stored entries every case starts from and must still find afterwards.
const std::vector<Entry> kEntries = {{"Bank", "DE00 1234", "4711"}, {"Mail", "anna", "pw"}};

// Why the file refuses the write.
enum class Refusal { FullDisk, ReadOnlyStore, ReadOnlyFolder };
// What the user tries to write.
enum class Operation { Delete, PasswordChange, NewEntry };

// The reasons, one per refusal; each follows the operation's headline in the report.
const std::string kFull =
    "Die Datei „Merkbox.mdb“ kann nicht geschrieben werden: Der Datenträger ist voll.";
const std::string kStoreDenied =
    "Die Datei „Merkbox.mdb“ kann nicht geschrieben werden: Es fehlt die Berechtigung dafür.";
const std::string kFolderDenied =
    "Die Datei „Merkbox.mdb“ kann nicht geschrieben werden: Es fehlt die Berechtigung, in ihrem "
    "Ordner zu schreiben.";
// Headlines of the report, each ending in a blank line before the reason.
const std::string kNotDeleted = "Der Eintrag konnte nicht gelöscht werden.\r\n\r\n";
const std::string kPasswordNotSaved = "Das Passwort konnte nicht gespeichert werden.\r\n\r\n";
const std::string kNotSaved = "Die Daten konnten nicht gespeichert werden.\r\n\r\n";
// Appended after the reason only in the save cases.
const std::string kTypedKept =
    "\r\n\r\nIhre Eingaben sind noch da: Sie können es noch einmal versuchen oder die "
    "Bearbeitung verlassen.";

// What the window shows after the refused write.
const std::string kDeleteRefusedView = " | Mail anna pw | Bank,Mail | 2  Einträge gespeichert";
// The password report adds that the old password still holds, and pwform stays open.
const std::string kPasswordRefusedView =
    "\r\n\r\nEs gilt weiterhin das bisherige Passwort. | pwform open";
// The typed row still sits in the visible edit boxes.
const std::string kSaveRefusedView = " | Neu 1 2 in the edit row";

struct RefusedWrite {
    std::string name;
    Refusal refusal;
    Operation operation;
    // The whole expected seen() line.
    std::string seen;
};

// Prints only the case name for gtest.
void PrintTo(const RefusedWrite& write, std::ostream* out) {
    *out << write.name;
}

// A write the file cannot take says so, and the window goes on showing what is stored.
class RefusedWriteTest : public UnlockedWindowTest,
                         public ::testing::WithParamInterface<RefusedWrite> {
  protected:
    // A store made read-only is so before the program opens it; a folder or a disk may refuse
    // writes at any time.
    std::string attempt(const std::function<void()>& refuse) {
        // Every case starts from kEntries, written before the program opens the file.
        writeStore("Merkbox.mdb", kEntries);
        if (GetParam().refusal == Refusal::ReadOnlyStore) {
            refuse();
        }
        start();
        giveMasterPassword();
        // Drops the unlock's messages, so the last message comes from the operation.
        host.messages.clear();
        if (GetParam().operation == Operation::Delete) {
            // The delete targets Mail, which is selected before a folder or disk refusal is
            // applied.
            select("Mail");
        }
        if (GetParam().refusal != Refusal::ReadOnlyStore) {
            refuse();
        }
        switch (GetParam().operation) {
            case Operation::Delete:
                host.answer(ui::Answer::Yes);
                merkbox().Command3.click();
                break;
            case Operation::PasswordChange:
                // Opens the password change, passes the current-password check, then types
                // Neu-Geheim twice and answers Yes to storing it.
                merkbox().Command8.click();
                type(windows().change.Text7, kMasterPassword);
                windows().change.Command9.click();
                windows().change.Command4.click();
                type(windows().change.Text1, "Neu-Geheim");
                type(windows().change.Text2, "Neu-Geheim");
                host.answer(ui::Answer::Yes);
                windows().change.Command3.click();
                break;
            case Operation::NewEntry:
                merkbox().Command4.click();
                typeRow("Neu", "1", "2");
                save();
                break;
        }
        return seen();
    }

    std::string seen() {
        // With no message the line starts with "no message", so a missing report shows up in the
        // mismatch.
        std::string text = host.messages.empty() ? "no message" : host.messages.back().text;
        switch (GetParam().operation) {
            case Operation::Delete: {
                std::string items;
                for (const std::string& item : merkbox().Combo1.items()) {
                    items += (items.empty() ? "" : ",") + item;
                }
                // The shown row as Text6 Text5 Text4, then the list comma-joined and the count
                // caption; after a refused delete Mail is still shown and listed.
                return text + " | " + merkbox().Text6.text() + " " + merkbox().Text5.text() + " " +
                       merkbox().Text4.text() + " | " + items + " | " + merkbox().Label3.caption();
            }
            case Operation::PasswordChange:
                // Whether pwform is still loaded.
                return text + " | pwform " + (windows().change.loaded() ? "open" : "closed");
            case Operation::NewEntry:
                // The edit boxes, and whether Text1 is still visible.
                return text + " | " + merkbox().Text1.text() + " " + merkbox().Text2.text() + " " +
                       merkbox().Text3.text() +
                       (merkbox().Text1.visible() ? " in the edit row" : " gone");
        }
        // Reached only for an operation outside the three enum values.
        return text;
    }
};

TEST_P(RefusedWriteTest, SaysSoAndShowsWhatIsStored) {
    const RefusedWrite& write = GetParam();
    std::string outcome;
    if (write.refusal == Refusal::FullDisk) {
        // FailingDisk makes the next write fail as a full disk, and struck() checks that the fault
        // was reached.
        FailingDisk disk;
        outcome = attempt([&] { disk.failNext(DiskFault::DiskFull); });
        EXPECT_TRUE(disk.struck());
    } else {
        // The permission refusals run unprivileged, where the file modes bind the program.
        outcome = runUnprivileged(Handover::FolderAndFiles, [&] {
            const std::filesystem::path refused =
                write.refusal == Refusal::ReadOnlyFolder ? "." : "Merkbox.mdb";
            // 0500 takes write permission from the owner: on the store for ReadOnlyStore, on the
            // working folder for ReadOnlyFolder.
            std::string seen = attempt([&] { ::chmod(refused.c_str(), 0500); });
            // The folder is the child's; the test's clean-up needs it writable again.
            ::chmod(refused.c_str(), write.refusal == Refusal::ReadOnlyFolder ? 0700 : 0600);
            return seen;
        });
    }
    EXPECT_EQ(outcome, write.seen);
    // Whatever the refusal, the entries and the password that opens the store are unchanged.
    EXPECT_EQ(readEntries("Merkbox.mdb"), kEntries);
    EXPECT_TRUE(passwordOpens("Merkbox.mdb", kMasterPassword));
}

// All nine pairs of refusal and operation; each expected line is the headline, the reason, the
// kept-input note for saves, then the view.
INSTANTIATE_TEST_SUITE_P(
    Writes, RefusedWriteTest,
    ::testing::Values(
        RefusedWrite{"DeleteOnAFullDisk", Refusal::FullDisk, Operation::Delete,
                     kNotDeleted + kFull + kDeleteRefusedView},
        RefusedWrite{"DeleteInAReadOnlyStore", Refusal::ReadOnlyStore, Operation::Delete,
                     kNotDeleted + kStoreDenied + kDeleteRefusedView},
        RefusedWrite{"DeleteInAReadOnlyFolder", Refusal::ReadOnlyFolder, Operation::Delete,
                     kNotDeleted + kFolderDenied + kDeleteRefusedView},
        RefusedWrite{"PasswordChangeOnAFullDisk", Refusal::FullDisk, Operation::PasswordChange,
                     kPasswordNotSaved + kFull + kPasswordRefusedView},
        RefusedWrite{"PasswordChangeInAReadOnlyStore", Refusal::ReadOnlyStore,
                     Operation::PasswordChange,
                     kPasswordNotSaved + kStoreDenied + kPasswordRefusedView},
        RefusedWrite{"PasswordChangeInAReadOnlyFolder", Refusal::ReadOnlyFolder,
                     Operation::PasswordChange,
                     kPasswordNotSaved + kFolderDenied + kPasswordRefusedView},
        RefusedWrite{"SaveOnAFullDisk", Refusal::FullDisk, Operation::NewEntry,
                     kNotSaved + kFull + kTypedKept + kSaveRefusedView},
        RefusedWrite{"SaveInAReadOnlyStore", Refusal::ReadOnlyStore, Operation::NewEntry,
                     kNotSaved + kStoreDenied + kTypedKept + kSaveRefusedView},
        RefusedWrite{"SaveInAReadOnlyFolder", Refusal::ReadOnlyFolder, Operation::NewEntry,
                     kNotSaved + kFolderDenied + kTypedKept + kSaveRefusedView}),
    CaseName());

}  // namespace
}  // namespace merkbox::testing
