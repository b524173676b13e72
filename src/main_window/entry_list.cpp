#include "main_window/entry_list.h"

#include "ui/error_modes.h"

namespace merkbox::main_window {

std::string countLabelText(std::size_t count) {
    return std::to_string(count) +
           (count == 1 ? "  Eintrag gespeichert" : "  Einträge gespeichert");
}

void refillEntryList(ui::ComboBox& list, ui::Label& countLabel, store::RecordSource& entries,
                     FirstMove firstMove) {
    list.clear();
    if (firstMove == FirstMove::MoveFirst) {
        ui::attempt([&] { entries.Recordset().MoveFirst(); });
    }
    try {
        store::RecordSet& records = entries.Recordset();
        // A refill reads every record; one read transaction keeps it fast for large stores.
        const store::ReadTogether together(records.connection());
        while (!records.Eof()) {
            ui::attempt([&] {
                if (auto name = records.Fields(0).Value()) {
                    list.addItem(*name);
                }
            });
            records.MoveNext();
        }
    } catch (const OperationFailure&) {
        // An unreadable record set ends the filling; the list keeps what it holds.
    }
    countLabel.setCaption(countLabelText(list.items().size()));
}

}  // namespace merkbox::main_window
