#include <string>

#include "info_window/maker.h"
#include "main_window/form_merkbox.h"
#include "password/rules/password_check_frame.h"
#include "ui/design_helpers.h"
#include "version.h"

namespace merkbox::main_window {

namespace {

constexpr int kButtonRowTop = 3150;

std::string windowTitle() {
    return "Merkbox " + std::to_string(kVersionMajor) + "." + std::to_string(kVersionMinor) + "." +
           std::to_string(kVersionRevision);
}

void displayBox(ui::TextBox& box) {
    box.readOnly = true;
    box.font = ui::msSansSerifBold();
}

}  // namespace

void FormMerkbox::design() {
    setCaption(windowTitle());
    clientWidth = 6285;
    clientHeight = 3780;
    borderStyle = ui::BorderStyle::FixedSingle;
    startPosition = ui::StartPosition::CenterScreen;
    icon = "merkbox";
    // Only the password windows enable the main window.
    setEnabled(false);

    ui::place(Shape1, 0, 0, 6285, 900);
    Shape1.backColor = ui::kTeal;
    ui::place(Shape2, 0, 960, 6285, 60);
    Shape2.backColor = ui::kTeal;
    ui::place(Line1, 0, 3600, 6285, 0);
    ui::place(Line2, 0, 3075, 6285, 0);

    ui::place(Image1, 225, 120, 480, 480);
    Image1.picture = "merkbox";
    ui::place(Label8, 900, 330, 990, 240, 13);
    ui::styleLabel(Label8, info_window::kMakerName, ui::arial(9, true), ui::kWhite);
    ui::place(Label1, 3825, 240, 2265, 465, 0);
    ui::styleLabel(Label1, "Merkbox", ui::arial(15.75, true), ui::kWhite);

    ui::place(Label5, 270, 1275, 1215, 240, 8);
    ui::styleLabel(Label5, "Bezeichnung", ui::smallFonts(), ui::kDarkGrey);
    ui::place(Label6, 3150, 1275, 1215, 165, 9);
    ui::styleLabel(Label6, "Konto-Nr / User- ID", ui::smallFonts(), ui::kDarkGrey);
    ui::place(Label7, 4725, 1275, 1290, 165, 10);
    ui::styleLabel(Label7, "PIN / Kennwort", ui::smallFonts(), ui::kDarkGrey);

    ui::place(Text6, 195, 1500, 2715, 315, 19);
    displayBox(Text6);
    ui::place(Text5, 3060, 1500, 1440, 315, 18);
    displayBox(Text5);
    ui::makeSecretBox(Text5, "#");
    ui::place(Text4, 4650, 1500, 1440, 315, 17);
    displayBox(Text4);
    ui::makeSecretBox(Text4, "#");

    ui::place(Label2, 270, 1965, 2790, 240, 20);
    ui::styleLabel(Label2, "Eintrag auswählen", ui::smallFonts(), ui::kDarkGrey);
    ui::place(Combo1, 195, 2175, 2715, 315, 3);
    ui::place(Text1, 195, 2175, 2715, 315, 4);
    Text1.setVisible(false);
    ui::place(Text2, 3060, 2175, 1440, 315, 5);
    ui::makeSecretBox(Text2, "#");
    Text2.setVisible(false);
    ui::place(Text3, 4650, 2175, 1440, 315, 6);
    ui::makeSecretBox(Text3, "#");
    Text3.setVisible(false);

    ui::place(Command6, 210, 2580, 600, 240, 14);
    Command6.setCaption("&Zurück");
    Command6.setToolTip(" Bearbeiten-Textboxen ausblenden ");
    Command6.font = ui::smallFonts();
    Command6.setVisible(false);
    ui::place(Check1, 4650, 2625, 1515, 195, 16);
    Check1.caption = "PIN / ID in Klartext";
    Check1.font = ui::smallFonts();
    Check1.foreColor = ui::kDarkGrey;
    Check1.setEnabled(false);
    ui::place(Label3, 225, 3255, 2115, 255, 22);
    ui::styleLabel(Label3, "x", ui::smallFonts(), ui::kDarkGrey);

    ui::placePictureButton(Command7, 3000, kButtonRowTop, 15, " Infos zum Programm ",
                           "information");
    ui::placePictureButton(Command8, 3450, kButtonRowTop, 21, " Passwort ", "password");
    ui::placePictureButton(Command4, 3900, kButtonRowTop, 11, " Neuer Eintrag ", "new_entry");
    ui::placePictureButton(Command5, 4350, kButtonRowTop, 12, " Daten ändern ", "change");
    ui::placePictureButton(Command2, 4800, kButtonRowTop, 2, " Daten speichern ", "save");
    Command2.setEnabled(false);
    ui::placePictureButton(Command3, 5250, kButtonRowTop, 7, " Eintrag löschen ", "delete");
    ui::placePictureButton(Command1, 5685, kButtonRowTop, 1, " Programm beenden ", "end");

    ui::place(Frame1, 3060, 1275, 3045, 1215, 23);
    ui::place(Shape3, 120, 555, 2805, 555, std::nullopt, &Frame1);
    ui::place(Label4, 375, 240, 2490, 200, 27, &Frame1);
    ui::place(Text7, 225, 675, 1440, 315, 24, &Frame1);
    ui::place(Command9, 1950, 675, 380, 350, 25, &Frame1);
    ui::place(Command10, 2450, 675, 380, 350, 26, &Frame1);
    password::designPasswordCheckFrame({Frame1, Label4, Shape3, Text7, Command9, Command10},
                                       "Bitte gültiges Passwort eingeben");
    Label4.font = ui::arial(8.25);
}

}  // namespace merkbox::main_window
