#include "main_window/entry_list.h"
#include "main_window/form_merkbox.h"
#include "password/rules/password_written_elsewhere.h"
#include "texts/store_error_text.h"
#include "ui/error_modes.h"
#include "ui/host.h"

namespace merkbox::main_window {

namespace {

void showEditBoxes(ui::TextBox& name, ui::TextBox& account, ui::TextBox& pin) {
    name.setVisible(true);
    account.setVisible(true);
    pin.setVisible(true);
}

}  // namespace

// New entry: the list gives way to three empty edit boxes and a new record is opened.
void FormMerkbox::Command4_Click() {
    ui::attemptIf([&] { return Daten1.Recordset().RecordCount() > 0; },
                  [&] {
                      // Without a current record no position is remembered, so that leaving
                      // editing cannot bring back an entry other than the one shown.
                      lesezeichen.reset();
                      lesezeichen = Daten1.Recordset().GetBookmark();
                  });
    showEditBoxes(Text1, Text2, Text3);
    Text1.setText("");
    Text2.setText("");
    Text3.setText("");
    modus = kNewEntry;
    Command3.setEnabled(false);
    Command6.setVisible(true);
    Combo1.setVisible(false);
    Label2.setCaption("Hier neue Daten eingeben");
    ui::attempt([&] { Daten1.Recordset().AddNew(); });
    ui::attempt([&] { setFocus(Text1); });
}

// Change entry: the edit boxes, already holding the shown entry, open for a change of it.
void FormMerkbox::Command5_Click() {
    ui::attempt([&] {
        lesezeichen.reset();
        lesezeichen = Daten1.Recordset().GetBookmark();
    });
    showEditBoxes(Text1, Text2, Text3);
    modus = kChanging;
    Command6.setVisible(true);
    Command3.setEnabled(false);
    Combo1.setVisible(false);
    Label2.setCaption("Hier Daten ändern");
    ui::attempt([&] { Daten1.Recordset().Edit(); });
    ui::attempt([&] { setFocus(Text1); });
}

// Save: after the question the edit row is stored, the window returns to viewing, and the saved
// entry becomes the current one.
void FormMerkbox::Command2_Click() {
    const std::int16_t savedModus = modus;
    if (savedModus == kViewing) {
        return;
    }
    if (host().messageBox("Möchten Sie diese Daten jetzt speichern?", ui::Buttons::YesNo,
                          ui::Icon::Question) != ui::Answer::Yes) {
        return;
    }
    const SaveResult result = storeEditRow();
    if (result == SaveResult::Refused) {
        return;
    }
    returnToViewing(savedModus);
    makeSavedEntryCurrent(savedModus, result == SaveResult::Stored);
}

// The edit row goes into the pending record, which is then stored. Without a pending record
// after leaving editing there is nothing to store and the save goes on as before. A row the
// store refused must not be lost without a word, so the user gets the edit row back; the same
// holds for a row typed while no record was pending at all: the change found no stored entry
// to open, since another program renamed or deleted the one shown.
FormMerkbox::SaveResult FormMerkbox::storeEditRow() {
    const bool rowInView = Text1.visible();
    Text1.setVisible(false);
    Text2.setVisible(false);
    Text3.setVisible(false);
    ui::attempt([&] { Daten1.Recordset().Fields(0).SetValue(Text1.text()); });
    ui::attempt([&] { Daten1.Recordset().Fields(1).SetValue(Text2.text()); });
    ui::attempt([&] { Daten1.Recordset().Fields(2).SetValue(Text3.text()); });
    try {
        password::endIfPasswordWrittenElsewhere(host(), [&] { Daten1.Recordset().Update(); });
        return SaveResult::Stored;
    } catch (const store::StoreError& error) {
        const bool nothingPending = error.cause() == store::StoreErrorCause::NoPendingRecord;
        if (nothingPending && !rowInView) {
            return SaveResult::NothingStored;
        }
        // The typed row stays in view while the user reads why it was not stored.
        showEditBoxes(Text1, Text2, Text3);
        reportFailedSave(nothingPending ? store::StoreError(store::StoreErrorCause::NoSuchRecord,
                                                            error.file(), "edit")
                                        : error);
        ui::attempt([&] { setFocus(Text1); });
        return SaveResult::Refused;
    } catch (const OperationFailure&) {
        // Skipped like any failing step of this handler.
        return SaveResult::NothingStored;
    }
}

void FormMerkbox::reportFailedSave(const store::StoreError& error) {
    host().messageBox("Die Daten konnten nicht gespeichert werden.\r\n\r\n" +
                          texts::storeErrorText(error) +
                          "\r\n\r\nIhre Eingaben sind noch da: Sie können es noch einmal "
                          "versuchen oder die Bearbeitung verlassen.",
                      ui::Buttons::Ok, ui::Icon::Exclamation);
}

// The display row takes the saved values and the list comes back in place of the edit row.
// Selecting the saved name in the list runs Combo1_Click, which sets modus back to viewing.
void FormMerkbox::returnToViewing(std::int16_t savedModus) {
    Text6.setText(Text1.text());
    Text5.setText(Text2.text());
    Text4.setText(Text3.text());
    if (savedModus == kNewEntry || namegetippt == kNameTyped) {
        refillEntryList(Combo1, Label3, Daten1, FirstMove::MoveFirst);
    }
    if (!Text1.text().empty()) {
        Check1.setEnabled(true);
    }
    Command6.setVisible(false);
    Command2.setEnabled(false);
    Command5.setEnabled(true);
    Command3.setEnabled(true);
    ui::attempt([&] { Combo1.setText(Text6.text()); });
    Combo1.setVisible(true);
    Label2.setCaption("Eintrag auswählen");
}

// The saved entry becomes current and is shown as stored, even when an earlier entry bears the
// same name, so that a change or delete right after acts on it.
void FormMerkbox::makeSavedEntryCurrent(std::int16_t savedModus, bool stored) {
    bool current = false;
    if (savedModus == kChanging) {
        ui::attemptIf([&] { return Daten1.Recordset().RecordCount() > 0 && lesezeichen; },
                      [&] {
                          Daten1.Recordset().SetBookmark(lesezeichen.value());
                          current = true;
                      });
    } else if (stored) {
        ui::attempt([&] {
            store::RecordSet& records = Daten1.Recordset();
            records.SetBookmark(records.LastModified());
            current = true;
        });
    }
    if (current) {
        showCurrentEntry();
    }
}

}  // namespace merkbox::main_window
