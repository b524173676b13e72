#include "password/rules/password_check_frame.h"

#include "ui/design_helpers.h"

namespace merkbox::password {

void designPasswordCheckFrame(const PasswordCheckFrame& frame, const std::string& prompt) {
    frame.frame.setVisible(false);
    frame.prompt.setCaption(prompt);
    frame.prompt.foreColor = ui::kDarkBlue;
    frame.border.foreColor = ui::kDarkBlue;
    ui::makeSecretBox(frame.entry, "#");
    frame.entry.maxLength = 12;
    ui::makePictureButton(frame.check, " Passwort prüfen ", "check_password");
    ui::makePictureButton(frame.hide, " Rahmen ausblenden ", "hide_frame");
}

}  // namespace merkbox::password
