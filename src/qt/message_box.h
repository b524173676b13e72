#pragma once

#include <string>

#include "ui/host.h"

class QWidget;

namespace merkbox::qt {

// The title every message box of the program carries.
inline constexpr const char* kApplicationTitle = "Merkbox";

// Shows a modal message box with German button texts and waits for the user's answer. A box
// closed without a button (Escape) answers OK, or No for a question.
ui::Answer runMessageBox(QWidget* owner, const std::string& text, ui::Buttons buttons,
                         ui::Icon icon, ui::DefaultButton defaultButton);

// Closes every message box that is open, each answering as it does when closed without a
// button.
void closeOpenMessageBoxes();

}  // namespace merkbox::qt
