#include "main_window/form_merkbox.h"

namespace merkbox::main_window {

// Each key in an edit box decides anew whether the entry may be saved, from the texts as they
// stand before the key takes effect: a new entry always, a change only with all three filled.
void FormMerkbox::decideSaveButton() {
    const bool allFilled = !Text1.text().empty() && !Text2.text().empty() && !Text3.text().empty();
    const bool mayBeSaved = modus == kNewEntry || (modus == kChanging && allFilled);
    Command2.setEnabled(mayBeSaved);
}

void FormMerkbox::Text1_KeyPress(int) {
    decideSaveButton();
    namegetippt = kNameTyped;
}

void FormMerkbox::Text2_KeyPress(int) {
    decideSaveButton();
}

void FormMerkbox::Text3_KeyPress(int) {
    decideSaveButton();
}

void FormMerkbox::Text7_KeyPress(int code) {
    if (code == ui::kKeyEnter) {
        Command9_Click();
    }
}

}  // namespace merkbox::main_window
