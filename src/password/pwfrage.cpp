#include "password/pwfrage.h"

#include "ui/design_helpers.h"

namespace merkbox::password {

pwfrage::pwfrage(ui::Host& host, app::WindowSet& windows)
    : ui::Form(host, "pwfrage"), windows_(&windows) {}

void pwfrage::design() {
    clientWidth = 4620;
    clientHeight = 1860;
    borderStyle = ui::BorderStyle::FixedDialog;
    startPosition = ui::StartPosition::CenterScreen;
    backColor = ui::kLightGrey;
    icon = "password";

    ui::place(Frame1, 120, 120, 2895, 1575, 0);
    ui::place(Textpwfrage, 150, 720, 2595, 315, 1, &Frame1);
    Textpwfrage.setPasswordChar("*");
    Textpwfrage.maxLength = 12;
    ui::place(Label1, 3135, 180, 1365, 465, 2);
    Label1.setCaption("Merkbox");
    Label1.font = ui::arial(14.25, true);
    ui::place(Label2, 150, 360, 2595, 255, 3, &Frame1);
    Label2.setCaption("Bitte gültiges Passwort eingeben ");
    ui::place(Command1, 4005, 1290, 405, 405, 4);
    Command1.setToolTip(" Fenster schließen ");
    Command1.picture = "close_window";
    ui::place(Command3, 3495, 1290, 405, 405, 5);
    Command3.setToolTip(" Passwort prüfen  ");
    Command3.picture = "check_password";
}

}  // namespace merkbox::password
