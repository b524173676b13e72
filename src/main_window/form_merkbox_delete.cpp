#include "main_window/entry_list.h"
#include "main_window/form_merkbox.h"
#include "password/rules/password_written_elsewhere.h"
#include "store/store_error.h"
#include "texts/store_error_text.h"
#include "ui/error_modes.h"
#include "ui/host.h"

namespace merkbox::main_window {

// Delete: after the question the shown entry goes, and the window waits with empty rows for
// the next selection.
void FormMerkbox::Command3_Click() {
    if (host().messageBox("Diese Daten jetzt löschen?", ui::Buttons::YesNo, ui::Icon::Stop) !=
        ui::Answer::Yes) {
        return;
    }
    modus = kViewing;
    try {
        password::endIfPasswordWrittenElsewhere(host(), [&] { Daten1.Recordset().Delete(); });
    } catch (const store::StoreError& error) {
        // An entry already gone is what the user asked for; one the file kept is still shown,
        // with the reason it stays.
        if (error.cause() != store::StoreErrorCause::NoSuchRecord &&
            error.cause() != store::StoreErrorCause::NoCurrentRecord) {
            host().messageBox(
                "Der Eintrag konnte nicht gelöscht werden.\r\n\r\n" + texts::storeErrorText(error),
                ui::Buttons::Ok, ui::Icon::Exclamation);
            return;
        }
    } catch (const OperationFailure&) {
        // Skipped like any failing step of this handler.
    }
    for (ui::TextBox* box : {&Text6, &Text5, &Text4, &Text1, &Text2, &Text3}) {
        box->setText("");
    }
    refillEntryList(Combo1, Label3, Daten1, FirstMove::MoveFirst);
    Command2.setEnabled(false);
    Command5.setEnabled(false);
    if (Combo1.items().empty()) {
        Check1.setEnabled(false);
    }
    ui::attemptIf([&] { return Daten1.Recordset().RecordCount() == 0; },
                  [&] { Command3.setEnabled(false); });
}

// Leave editing: nothing typed is stored, and the entry shown before editing is current again.
void FormMerkbox::Command6_Click() {
    ui::attemptIf([&] { return Daten1.Recordset().RecordCount() > 0 && lesezeichen; },
                  [&] { Daten1.Recordset().SetBookmark(lesezeichen.value()); });
    Text1.setVisible(false);
    Text2.setVisible(false);
    Text3.setVisible(false);
    Command6.setVisible(false);
    if (!Combo1.items().empty()) {
        Command3.setEnabled(true);
        ui::attempt([&] { copyField(0, Text1); });
        ui::attempt([&] { copyField(1, Text2); });
        ui::attempt([&] { copyField(2, Text3); });
        Label2.setCaption("Eintrag auswählen");
    }
    Combo1.setVisible(true);
}

}  // namespace merkbox::main_window
