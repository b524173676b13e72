#include "password/pwstartform.h"

#include <utility>

#include "new_password_boxes.h"
#include "password/rules/new_password.h"
#include "start_without_backup.h"
#include "ui/design_helpers.h"
#include "ui/host.h"

namespace merkbox::password {

pwstartform::pwstartform(ui::Host& host, session::Session& session, std::function<void()> unlocked)
    : ui::Form(host, "pwstartform"), session_(&session), unlocked_(std::move(unlocked)) {
    Text1.onKeyPress = [this](int code) { Text1_KeyPress(code); };
    Text2.onKeyPress = [this](int code) { Text2_KeyPress(code); };
    Check1.onClick = [this] { Check1_Click(); };
    Command4.onClick = [this] { Command4_Click(); };
    Command3.onClick = [this] { Command3_Click(); };
    Command1.onClick = [this] { Command1_Click(); };
}

void pwstartform::Form_Activate() {
    setFocus(Text1);
}

void pwstartform::Form_QueryUnload() {
    host().end();
}

void pwstartform::Text1_KeyPress(int code) {
    if (code == ui::kKeyEnter) {
        setFocus(Text2);
    }
}

void pwstartform::Text2_KeyPress(int code) {
    if (code == ui::kKeyEnter) {
        Command3_Click();
    }
}

void pwstartform::Check1_Click() {
    const std::string mask = Check1.value() == 1 ? "" : "*";
    Text1.setPasswordChar(mask);
    Text2.setPasswordChar(mask);
}

void pwstartform::Command4_Click() {
    Text1.setText("");
    Text2.setText("");
    setFocus(Text1);
}

// The first password creates the data key that seals every entry's secrets from now on. It is
// stored only while the store still holds "#": a copy that lost the race ends without writing.
void pwstartform::Command3_Click() {
    bool saved = checkAndSaveNewPassword(*this, Text1, Text2, [&](const std::string& password) {
        session_->saveFirstPassword(password);
    });
    if (!saved) {
        return;
    }
    tellOfStartWithoutBackup(host(), *session_);
    unlocked_();
    host().unload(*this);
}

void pwstartform::Command1_Click() {
    host().end();
}

void pwstartform::design() {
    clientWidth = 5535;
    clientHeight = 2745;
    borderStyle = ui::BorderStyle::FixedDialog;
    startPosition = ui::StartPosition::CenterScreen;
    icon = "password";

    ui::place(Label1, 120, 120, 5295, 735);
    Label1.setCaption(
        "Bevor Sie das Programm nutzen können, müssen Sie ein Passwort für den Merkbox erstellen. "
        "Geben Sie zur Sicherheit das Passwort bitte 2 x ein.");
    Label1.wordWrap = true;
    Label1.foreColor = ui::kDarkRed;

    ui::place(Frame1, 120, 960, 3615, 1665);
    designNewPasswordBoxes({Frame1, Bezeichnung2, Text1, Bezeichnung3, Text2, Check1}, 255, 1200,
                           2955, "*");

    ui::place(Picture1, 4500, 1140, 480, 480);
    Picture1.picture = "merkbox";
    ui::placePictureButton(Command4, 3960, 2220, 5, " Neue Eingaben ", "new_entry");
    ui::placePictureButton(Command3, 4470, 2220, 4, " Passwort speichern  ", "save");
    ui::placePictureButton(Command1, 4980, 2220, 3, " Programm beenden ", "end");
}

}  // namespace merkbox::password
