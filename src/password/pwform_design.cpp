#include "new_password_boxes.h"
#include "password/pwform.h"
#include "password/rules/password_check_frame.h"
#include "ui/design_helpers.h"

namespace merkbox::password {

void pwform::design() {
    clientWidth = 4935;
    clientHeight = 2745;
    borderStyle = ui::BorderStyle::FixedDialog;
    startPosition = ui::StartPosition::CenterOwner;
    backColor = ui::kLightGrey;
    icon = "password";

    ui::place(Frame1, 120, 120, 3255, 2070);
    Frame1.caption = " Bitte das Passwort 2 x eingeben ";
    designNewPasswordBoxes({Frame1, Bezeichnung2, Text1, Bezeichnung3, Text2, Check1}, 375, 1560,
                           2655, "#");

    // Covers Frame1's caption, both boxes and their labels, and leaves Check1 in sight.
    ui::place(Frame2, 120, 60, 3255, 1440);
    ui::place(Label4, 240, 240, 2775, 255, std::nullopt, &Frame2);
    ui::place(Shape3, 150, 600, 2955, 615, std::nullopt, &Frame2);
    ui::place(Text7, 270, 735, 1560, 315, 8, &Frame2);
    ui::place(Command9, 2040, 720, 380, 350, 7, &Frame2);
    ui::place(Command10, 2535, 720, 380, 350, 6, &Frame2);
    designPasswordCheckFrame({Frame2, Label4, Shape3, Text7, Command9, Command10},
                             "Bitte Passwort eingeben");

    ui::place(Picture1, 3975, 240, 480, 480);
    Picture1.picture = "merkbox";
    ui::placePictureButton(Command4, 3480, 2220, 5, " Neuer Eintrag ", "new_entry");
    Command4.setEnabled(false);
    ui::placePictureButton(Command3, 3960, 2220, 4, " Passwort speichern ", "save");
    Command3.setEnabled(false);
    ui::placePictureButton(Command1, 4440, 2220, 3, " Fenster schließen ", "close_window");
}

}  // namespace merkbox::password
