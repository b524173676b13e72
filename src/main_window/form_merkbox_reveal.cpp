#include "main_window/form_merkbox.h"
#include "password/rules/password_check.h"
#include "ui/host.h"

namespace merkbox::main_window {

namespace {

void setMasks(const std::string& mask, ui::TextBox& pin, ui::TextBox& pinShown,
              ui::TextBox& account, ui::TextBox& accountShown) {
    pin.setPasswordChar(mask);
    pinShown.setPasswordChar(mask);
    account.setPasswordChar(mask);
    accountShown.setPasswordChar(mask);
}

}  // namespace

// Ticking shows the password frame over the masked boxes before they are unmasked, so nothing
// is readable until the password has been given; unticking masks them at once.
void FormMerkbox::Check1_Click() {
    if (Text3.passwordChar() == "#") {
        Frame1.setVisible(true);
        setFocus(Text7);
    }
    if (Text3.passwordChar().empty()) {
        setMasks("#", Text3, Text4, Text2, Text5);
        Check1.setEnabled(true);
    } else {
        setMasks("", Text3, Text4, Text2, Text5);
        Check1.setEnabled(false);
    }
    Text7.setText("");
}

void FormMerkbox::Command9_Click() {
    auto leaveFrame = [this](int ticked) {
        Frame1.setVisible(false);
        Check1.setValue(ticked);
        Check1.setEnabled(true);
    };
    password::checkPassword(
        *this, Text7, revealAttempts, Daten2,
        [this](const std::string&, const std::string& typed) {
            return session_.isUnlockedPassword(typed);
        },
        password::CheckOutcomes{
            [&] { leaveFrame(0); },
            [&] { leaveFrame(1); },
            "3. Versuch: Das Passwort ist ungültig! Diese Funktion wird abgebrochen.",
            [&] {
                leaveFrame(0);
                revealAttempts = 0;
            },
        });
}

void FormMerkbox::Command10_Click() {
    Frame1.setVisible(false);
    Check1.setValue(0);
    Check1.setEnabled(true);
    revealAttempts = 0;
}

}  // namespace merkbox::main_window
