#include "password/pwform.h"

#include "password/rules/new_password.h"
#include "password/rules/password_check.h"
#include "password/rules/password_written_elsewhere.h"
#include "secret/secret_memory.h"
#include "store/store_error.h"
#include "texts/store_error_text.h"
#include "ui/host.h"

namespace merkbox::password {

pwform::pwform(ui::Host& host, session::Session& session)
    : ui::Form(host, "pwform"), session_(&session) {
    Text7.onKeyPress = [this](int code) { Text7_KeyPress(code); };
    Command9.onClick = [this] { Command9_Click(); };
    Command10.onClick = [this] { Command10_Click(); };
    Command1.onClick = [this] { Command1_Click(); };
    Check1.onClick = [this] { Check1_Click(); };
    Command4.onClick = [this] { Command4_Click(); };
    Text1.onKeyPress = [this](int code) { Text1_KeyPress(code); };
    Command3.onClick = [this] { Command3_Click(); };
    Text2.onKeyPress = [this](int code) { Text2_KeyPress(code); };
}

void pwform::Form_Load() {
    Frame2.setVisible(true);
}

// The store keeps no password that could be copied into the boxes; the check fills them.
void pwform::Form_Activate() {
    if (Text7.usable()) {
        setFocus(Text7);
    }
}

void pwform::Text7_KeyPress(int code) {
    if (code == ui::kKeyEnter) {
        Command9_Click();
    }
}

void pwform::Command9_Click() {
    const secret::WipedText typed(Text7.text());
    checkPassword(
        *this, Text7, attempts, session_->passwords(),
        [this](const std::string&, const std::string& password) {
            return session_->isUnlockedPassword(password);
        },
        CheckOutcomes{
            [this] {
                Check1.setValue(0);
                host().unload(*this);
            },
            [this, &typed] {
                Frame2.setVisible(false);
                // The boxes hold the current password, as the text that passed the check.
                Text1.setText(typed.str());
                Text2.setText(typed.str());
                setFocus(Text1);
                Command3.setEnabled(true);
                Command4.setEnabled(true);
            },
            "3. Versuch: Das Passwort ist ungültig! Diese Funktion wird abgebrochen.",
            [this] {
                Check1.setValue(0);
                attempts = 0;
                host().unload(*this);
            },
        });
}

void pwform::Command10_Click() {
    Check1.setValue(0);
    attempts = 0;
    host().unload(*this);
}

void pwform::Command1_Click() {
    host().unload(*this);
}

void pwform::Check1_Click() {
    if (Text1.passwordChar() == "#") {
        setFocus(Text1);
    }
    const std::string mask = Text1.passwordChar().empty() ? "#" : "";
    Text1.setPasswordChar(mask);
    Text2.setPasswordChar(mask);
    Text7.setText("");
}

void pwform::Command4_Click() {
    Text1.setText("");
    Text2.setText("");
    setFocus(Text1);
}

void pwform::Text1_KeyPress(int code) {
    if (code == ui::kKeyEnter) {
        setFocus(Text2);
    }
}

// A new password makes a new data key, under which every entry is sealed anew, so that an old
// copy of the file and a leaked old password open nothing written since.
void pwform::Command3_Click() {
    if (checkAndSaveNewPassword(*this, Text1, Text2, [&](const std::string& password) {
            try {
                session_->changePassword(password);
            } catch (const store::StoreError& error) {
                reportUnsavedPassword(error);
                throw;
            }
        })) {
        host().unload(*this);
    }
}

// A change the file refused would otherwise stop without a word after "Ja": the user is told
// why, and the window stays for another try. A password changed elsewhere is told on its own.
void pwform::reportUnsavedPassword(const store::StoreError& error) {
    if (passwordWrittenElsewhere(error)) {
        return;
    }
    host().messageBox("Das Passwort konnte nicht gespeichert werden.\r\n\r\n" +
                          texts::storeErrorText(error) +
                          "\r\n\r\nEs gilt weiterhin das bisherige Passwort.",
                      ui::Buttons::Ok, ui::Icon::Exclamation);
}

// Enter saves only once the current password has passed the check, as the save button does.
void pwform::Text2_KeyPress(int code) {
    if (code == ui::kKeyEnter && Command3.enabled()) {
        Command3_Click();
    }
}

}  // namespace merkbox::password
