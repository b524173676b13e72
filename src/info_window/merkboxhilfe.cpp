#include "info_window/merkboxhilfe.h"

#include "info_window/maker.h"
#include "ui/design_helpers.h"
#include "ui/host.h"
#include "version.h"

namespace merkbox::info_window {

namespace {

// Neutral lines instead of a person's address: the program has no maker to contact.
constexpr const char* kContactLines[] = {
    kMakerName,
    "Ein Passwort-Tresor für Ihren Rechner",
    "Ihre Daten bleiben auf diesem Rechner",
    "in der Datei Merkbox.mdb",
    "Keine Verbindung ins Internet",
};

constexpr const char* kNotice = "  ohne Gewähr";

}  // namespace

Merkboxhilfe::Merkboxhilfe(ui::Host& host) : ui::Form(host, "Merkboxhilfe") {
    Command1.onClick = [this] { Command1_Click(); };
}

void Merkboxhilfe::design() {
    setCaption("Merkbox");
    clientWidth = 6390;
    clientHeight = 5010;
    borderStyle = ui::BorderStyle::FixedSingle;
    startPosition = ui::StartPosition::CenterScreen;
    backColor = ui::kLightGrey;
    icon = "information";

    ui::place(Text1, 120, 720, 6150, 3300, 0);
    Text1.multiLine = true;
    Text1.readOnly = true;
    Text1.font = ui::arial(8.25);
    Text1.setText(helpText());
    ui::placePictureButton(Command1, 5865, 4485, 1, " Fenster schließen ", "close_window");
    ui::place(Label1, 120, 180, 3800, 360, 2);
    ui::styleLabel(Label1, "Informationen zum Programm", ui::arial(11.25, true), ui::kDarkBlue);
    ui::place(Label8, 4200, 225, 2070, 300, 3);
    ui::styleLabel(Label8, kMakerName, ui::arial(9, true), ui::kDarkBlue);
    ui::place(Label2, 120, 4110, 3600, 840, 4);
    Label2.setCaption("Label2");
    Label2.font = ui::smallFonts();
    ui::place(Label3, 3840, 4110, 1900, 255, 5);
    ui::styleLabel(Label3, "xxx", ui::smallFonts(), ui::kDarkGrey);
}

void Merkboxhilfe::Form_Load() {
    std::string contact;
    for (const char* line : kContactLines) {
        if (!contact.empty()) {
            contact += "\r\n";
        }
        contact += line;
    }
    Label2.setCaption(contact);
    Label3.setCaption(" Version " + std::to_string(kVersionMajor) + "." +
                      std::to_string(kVersionMinor) + "." + std::to_string(kVersionRevision) +
                      kNotice);
}

void Merkboxhilfe::Command1_Click() {
    host().unload(*this);
}

}  // namespace merkbox::info_window
