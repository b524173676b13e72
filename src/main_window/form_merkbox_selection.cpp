#include <optional>

#include "main_window/form_merkbox.h"
#include "ui/error_modes.h"

namespace merkbox::main_window {

// Shows the first entry, in table order, whose name is the list's text. Failing operations are
// skipped, and a failing test counts as held: so an unreadable record set ends the search at
// once, having enabled Command5 and set modus to 0.
void FormMerkbox::Combo1_Click() {
    // The search may read every record: one read transaction keeps that fast for large stores.
    std::optional<store::ReadTogether> together;
    ui::attempt([&] { together.emplace(Daten1.Recordset().connection()); });
    ui::attempt([&] { Daten1.Recordset().MoveFirst(); });
    while (true) {
        bool atEnd = false;
        ui::attempt([&] { atEnd = Daten1.Recordset().Eof(); });
        if (atEnd) {
            return;
        }
        bool matches = true;
        ui::attempt([&] {
            store::FieldValue name = Daten1.Recordset().Fields(0).Value();
            matches = name && *name == Combo1.text();
        });
        if (matches) {
            showCurrentEntry();
            Command5.setEnabled(true);
            modus = kViewing;
            return;
        }
        bool moved = false;
        ui::attempt([&] {
            Daten1.Recordset().MoveNext();
            moved = true;
        });
        if (!moved) {
            // A record set that cannot move on would hold the search here for ever.
            return;
        }
    }
}

// A pick-only list cannot be typed into, so only a change of its text by code gets here.
void FormMerkbox::Combo1_Change() {
    Command3.setEnabled(!Combo1.text().empty());
}

}  // namespace merkbox::main_window
