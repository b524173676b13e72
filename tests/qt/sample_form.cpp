/*
 * Builds the test window that the Qt host tests drive. The constructor wires each handler to
 * append a line to log and then run the matching optional action, so a test can both see the order
 * and arguments of events and add behaviour. design() sets the size, border, start position,
 * geometry, tab order and properties of each control. The Form_ overrides log activation and
 * unload requests, and hand loading and unloading decisions to the actions when they are set.
 */
#include "sample_form.h"

#include "ui/host.h"

namespace merkbox::testing {

namespace {

// A control without a tabIndex, such as the shape, label, frame or line, takes no place in the tab
// order.
void place(ui::Control& control, int left, int top, int width, int height,
           std::optional<int> tabIndex = std::nullopt) {
    control.geometry = ui::Geometry{left, top, width, height};
    control.tabIndex = tabIndex;
}

}  // namespace

SampleForm::SampleForm(ui::Host& host, std::string name) : ui::Form(host, std::move(name)) {
    Text1.onKeyPress = [this](int code) {
        // The line is logged before text1KeyAction runs, so it shows the text as the key found it
        // and not as the action leaves it.
        log.push_back("Text1_KeyPress " + std::to_string(code) + " '" + Text1.text() + "'");
        if (text1KeyAction) {
            text1KeyAction(code);
        }
    };
    Command1.onClick = [this] {
        log.push_back("Command1_Click");
        if (command1Action) {
            command1Action();
        }
    };
    Command6.onClick = [this] { log.push_back("Command6_Click"); };
    Command9.onClick = [this] { log.push_back("Command9_Click"); };
    Check1.onClick = [this] { log.push_back("Check1_Click " + std::to_string(Check1.value())); };
    Combo1.onClick = [this] { log.push_back("Combo1_Click " + Combo1.text()); };
}

void SampleForm::design() {
    clientWidth = 6000;
    clientHeight = 4500;
    borderStyle = ui::BorderStyle::FixedDialog;
    // startAt is read here, when the form is designed, so a test sets it before showing the form.
    startPosition = startAt;
    setCaption(name());

    place(Shape1, 0, 0, 6000, 300);
    Shape1.backColor = ui::kTeal;
    place(Label1, 195, 1900, 1500, 255);
    Label1.setCaption("Name:");
    Label1.foreColor = ui::kDarkBlue;
    Label1.font = ui::Font{"Arial", 8.25, true};

    place(Text1, 195, 2175, 2715, 315, 0);
    Text1.maxLength = 12;
    place(Text2, 195, 2600, 2715, 315, 1);
    Text2.setPasswordChar("#");
    place(Check1, 195, 3000, 2500, 255, 2);
    Check1.caption = "PIN / ID in Klartext";
    place(Combo1, 3100, 2175, 2500, 315, 3);
    Combo1.addItem("Bank");
    Combo1.addItem("Mail");

    // The tab order follows tabIndex and not the order of placement, so Command9 (6) comes before
    // Text3 (7).
    place(Command6, 3100, 3600, 1200, 405, 4);
    Command6.setCaption("&Zurück");
    Command6.setToolTip(" Bearbeiten-Textboxen ausblenden ");
    place(Command1, 4500, 3600, 1200, 405, 5);
    Command1.picture = "ende";
    Command1.setToolTip(" Programm beenden ");

    place(Text3, 3300, 900, 1500, 315, 7);
    place(Frame1, 3000, 450, 2800, 1350);
    Frame1.caption = "Passwort";
    place(Command9, 150, 600, 1000, 405, 6);
    Command9.container = &Frame1;
    Command9.setToolTip(" Passwort prüfen ");
    place(Line1, 0, 3500, 6000, 0);
    place(Text4, 195, 450, 2700, 1350, 8);
    Text4.multiLine = true;
    Text4.readOnly = true;
    // The two lines are separated by a CR LF pair.
    Text4.setText("Zeile 1\r\nZeile 2");
}

void SampleForm::Form_Load() {
    if (loadAction) {
        loadAction();
    }
}

void SampleForm::Form_Activate() {
    log.push_back("Form_Activate");
}

void SampleForm::Form_QueryUnload() {
    log.push_back("Form_QueryUnload");
    // When queryUnloadAction is set, it alone decides whether the form unloads and the base
    // handler is not called.
    if (queryUnloadAction) {
        queryUnloadAction();
    } else {
        ui::Form::Form_QueryUnload();
    }
}

}  // namespace merkbox::testing
