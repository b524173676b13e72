#include <string>
#include <utility>
#include <vector>

#include "main_window/form_merkbox.h"
#include "secret/secret_memory.h"
#include "ui/error_modes.h"

namespace merkbox::main_window {

void FormMerkbox::showUnlocked() {
    // A lock that came while the password window was still telling something keeps the window
    // shut: the prompt asks again.
    if (!session_.unlocked()) {
        return;
    }
    if (modus == kViewing) {
        showFields({{1, Text5}, {2, Text4}, {1, Text2}, {2, Text3}});
    } else {
        showFields({{1, Text5}, {2, Text4}});
        for (const FieldBox& target : refillAfterUnlock_) {
            ui::attempt([&] { copyField(target.position, target.box); });
        }
    }
    refillAfterUnlock_.clear();
    setEnabled(true);
}

void FormMerkbox::forgetOpenedValues() {
    if (Frame1.visible() || Check1.value() == 1) {
        Frame1.setVisible(false);
        // Unticking masks the boxes again.
        Check1.setValue(0);
        Check1.setEnabled(true);
    }
    Text7.setText("");
    refillAfterUnlock_.clear();
    if (modus == kChanging) {
        // What the user has not touched yet is the entry's own value: it goes like the others
        // and is read again after the unlock. Whatever was typed stays.
        for (const FieldBox target : {FieldBox{1, Text2}, FieldBox{2, Text3}}) {
            // A value that cannot be read was never shown, so the box holds only what was typed.
            bool unchanged = false;
            ui::attempt([&] {
                store::FieldValue value = Daten1.Recordset().Fields(target.position).Value();
                const secret::WipedText stored(value ? std::move(*value) : std::string());
                unchanged = stored.str() == target.box.text();
            });
            if (unchanged) {
                target.box.setText("");
                refillAfterUnlock_.push_back(target);
            }
        }
    }
    std::vector<ui::TextBox*> opened{&Text5, &Text4};
    if (modus == kViewing) {
        opened.push_back(&Text2);
        opened.push_back(&Text3);
    }
    for (ui::TextBox* box : opened) {
        box->setText("");
    }
    setEnabled(false);
}

}  // namespace merkbox::main_window
