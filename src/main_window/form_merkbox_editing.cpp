#include "main_window/entry_list.h"
#include "main_window/form_merkbox.h"
#include "main_window/store_error_text.h"
#include "ui/error_modes.h"
#include "ui/host.h"

namespace merkbox::main_window {

namespace {

void showEditBoxes(ui::TextBox& name, ui::TextBox& account, ui::TextBox& pin) {
    ui::attempt([&] { name.setVisible(true); });
    ui::attempt([&] { account.setVisible(true); });
    ui::attempt([&] { pin.setVisible(true); });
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
    ui::attempt([&] { Text1.setText(""); });
    ui::attempt([&] { Text2.setText(""); });
    ui::attempt([&] { Text3.setText(""); });
    modus = 2;
    ui::attempt([&] { Command3.setEnabled(false); });
    ui::attempt([&] { Command6.setVisible(true); });
    ui::attempt([&] { Combo1.setVisible(false); });
    ui::attempt([&] { Label2.setCaption("Hier neue Daten eingeben"); });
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
    modus = 1;
    ui::attempt([&] { Command6.setVisible(true); });
    ui::attempt([&] { Command3.setEnabled(false); });
    ui::attempt([&] { Combo1.setVisible(false); });
    ui::attempt([&] { Label2.setCaption("Hier Daten ändern"); });
    ui::attempt([&] { Daten1.Recordset().Edit(); });
    ui::attempt([&] { setFocus(Text1); });
}

void FormMerkbox::reportFailedSave(const store::StoreError& error) {
    host().messageBox("Die Daten konnten nicht gespeichert werden.\r\n\r\n" +
                          storeErrorText(error) +
                          "\r\n\r\nIhre Eingaben sind noch da: Sie können es noch einmal "
                          "versuchen oder die Bearbeitung verlassen.",
                      ui::Buttons::Ok, ui::Icon::Exclamation);
}

// Save: after the question the edit row is written into the pending record and stored, and
// the window returns to viewing with the saved entry shown and current.
void FormMerkbox::Command2_Click() {
    const std::int16_t savedModus = modus;
    if (savedModus == 0) {
        return;
    }
    if (host().messageBox("Möchten Sie diese Daten jetzt speichern?", ui::Buttons::YesNo,
                          ui::Icon::Question) != ui::Answer::Yes) {
        return;
    }
    ui::attempt([&] { Text1.setVisible(false); });
    ui::attempt([&] { Text2.setVisible(false); });
    ui::attempt([&] { Text3.setVisible(false); });
    ui::attempt([&] { Daten1.Recordset().Fields(0).SetValue(Text1.text()); });
    ui::attempt([&] { Daten1.Recordset().Fields(1).SetValue(Text2.text()); });
    ui::attempt([&] { Daten1.Recordset().Fields(2).SetValue(Text3.text()); });
    bool stored = false;
    try {
        Daten1.Recordset().Update();
        stored = true;
    } catch (const store::StoreError& error) {
        // Without a pending record there was nothing to store: the save goes on as before.
        // A pending record the store refused must not be lost without a word.
        if (error.cause() != store::StoreErrorCause::NoPendingRecord) {
            reportFailedSave(error);
            showEditBoxes(Text1, Text2, Text3);
            ui::attempt([&] { setFocus(Text1); });
            return;
        }
    } catch (const std::exception&) {
        // Skipped like any failing step of this handler.
    }
    ui::attempt([&] { Text6.setText(Text1.text()); });
    ui::attempt([&] { Text5.setText(Text2.text()); });
    ui::attempt([&] { Text4.setText(Text3.text()); });
    if (savedModus == 2 || namegetippt == 3) {
        refillEntryList(Combo1, Label3, Daten1, FirstMove::MoveFirst);
    }
    ui::attemptIf([&] { return !Text1.text().empty(); }, [&] { Check1.setEnabled(true); });
    ui::attempt([&] { Command6.setVisible(false); });
    ui::attempt([&] { Command2.setEnabled(false); });
    ui::attempt([&] { Command5.setEnabled(true); });
    ui::attempt([&] { Command3.setEnabled(true); });
    ui::attempt([&] { Combo1.setText(Text6.text()); });
    ui::attempt([&] { Combo1.setVisible(true); });
    ui::attempt([&] { Label2.setCaption("Eintrag auswählen"); });
    // The saved entry becomes current and is shown as stored, even when an earlier entry bears
    // the same name, so that a change or delete right after acts on it.
    if (savedModus == 1) {
        bool restored = false;
        ui::attemptIf([&] { return Daten1.Recordset().RecordCount() > 0 && lesezeichen; },
                      [&] {
                          Daten1.Recordset().SetBookmark(lesezeichen.value());
                          restored = true;
                      });
        if (restored) {
            showCurrentEntry();
        }
    } else if (stored) {
        bool current = false;
        ui::attempt([&] {
            store::RecordSet& records = Daten1.Recordset();
            records.SetBookmark(records.LastModified());
            current = true;
        });
        if (current) {
            showCurrentEntry();
        }
    }
}

}  // namespace merkbox::main_window
