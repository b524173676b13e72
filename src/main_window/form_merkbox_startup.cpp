#include "main_window/entry_list.h"
#include "main_window/form_merkbox.h"
#include "store/schema.h"
#include "ui/error_modes.h"
#include "ui/host.h"

namespace merkbox::main_window {

namespace {

bool isSentinel(const store::FieldValue& password) {
    return password && *password == store::kNoPasswordSentinel;
}

}  // namespace

// Start-up: every step is tried and a failing one skipped, except that a store which cannot be
// opened or read ends the program with a message naming the file and the cause, unless a
// generation is put in its place.
void FormMerkbox::Form_Load() {
    std::optional<store::Database> database;
    try {
        database.emplace(session_.open());
    } catch (const store::StoreError& error) {
        database.emplace(openRestoredStore(error));
    }
    ui::attempt([&] { Daten1.Refresh(); });
    ui::attempt([&] { Daten2.Refresh(); });

    auto storedPassword = [&] {
        return Daten2.Recordset().Fields(std::string(store::kPasswordField)).Value();
    };
    // A password without a value passes neither test; the store check has refused it already.
    ui::attemptIf(
        [&] {
            store::FieldValue password = storedPassword();
            return password && !isSentinel(password);
        },
        [&] { host().show(windows_.pwfrage, ui::Modality::Modeless); });
    ui::attemptIf([&] { return isSentinel(storedPassword()); },
                  [&] { host().show(windows_.pwstartform, ui::Modality::Modeless); });

    refillEntryList(Combo1, Label3, Daten1, FirstMove::Skip);

    bool hasEntries = true;
    ui::attempt([&] { hasEntries = Daten1.Recordset().RecordCount() > 0; });
    if (hasEntries) {
        ui::attempt([&] { Daten1.Recordset().MoveFirst(); });
        showCurrentEntry();
    }
    modus = kViewing;
    if (!Text1.text().empty()) {
        Check1.setEnabled(true);
    }
    ui::attemptIf([&] { return Daten1.Recordset().RecordCount() == 0; },
                  [&] {
                      Command2.setEnabled(false);
                      Command3.setEnabled(false);
                      Command5.setEnabled(false);
                  });
}

}  // namespace merkbox::main_window
