/*
 * Holds the expected control tables of the five windows and the helpers that derive a focus order
 * from them. Each table is built once, on its first call, into a function-local static and
 * returned by reference. Small builders in the anonymous namespace fill the fields shared by
 * recurring kinds of rows and leave the rest unset, so those fields go unchecked. takesFocus and
 * expectedFocusOrder are also used by the comparison in control_table_check, and joined formats
 * its result.
 */
#include "support/control_tables.h"

#include <algorithm>
#include <utility>

// The windows' control tables as their descriptions give them; the texts are copied from there
// character for character, blanks included.

namespace merkbox::testing {

namespace {

constexpr std::uint32_t kWhite = 0x00FFFFFF;
constexpr std::uint32_t kDarkGrey = 0x00404040;
constexpr std::uint32_t kDarkBlue = 0x00800000;
constexpr std::uint32_t kBandColor = 0x00808000;

// The size is given, so it is compared; bold is off.
ExpectedFont smallFonts() {
    return {"Small Fonts", 6.75, false};
}

// A label of the main window's columns and rows, in its small dark grey font.
ExpectedControl smallLabel(std::string name, std::string caption, ui::Geometry geometry,
                           int tabIndex) {
    // Enabled, mask and frame stay unset, so they are not checked for these labels.
    return {.name = std::move(name),
            .text = std::move(caption),
            .geometry = geometry,
            .tabIndex = tabIndex,
            .shown = true,
            .font = smallFonts(),
            .foreColor = kDarkGrey};
}

// A text box of the main window's display row (read-only) or edit row (hidden).
ExpectedControl entryBox(std::string name, bool display, std::string mask, ui::Geometry geometry,
                         int tabIndex) {
    // Both kinds of box carry the mask as given, with empty meaning none. Only display boxes
    // expect read-only and a bold font; the edit row expects the box hidden and leaves both
    // unchecked. E.g. entryBox("Text5", true, "#", …) expects a shown, read-only box masked with
    // "#".
    ExpectedControl row{.name = std::move(name),
                        .text = "",
                        .geometry = geometry,
                        .tabIndex = tabIndex,
                        .shown = display,
                        .mask = std::move(mask)};
    if (display) {
        row.readOnly = true;
        row.font = ExpectedFont{"MS Sans Serif", 8.25, true};
    }
    return row;
}

// A picture button of the main window's button row: 405 × 405 at top 3150, no caption.
ExpectedControl rowButton(std::string name, std::string toolTip, int left, int tabIndex,
                          bool enabled) {
    // Across the row only the left edge, tooltip, tab index and enabled state differ.
    return {.name = std::move(name),
            .text = "",
            .toolTip = std::move(toolTip),
            .geometry = ui::Geometry{left, 3150, 405, 405},
            .tabIndex = tabIndex,
            .shown = true,
            .enabled = enabled};
}

// A picture button without a caption; its tooltip is all the text it carries.
ExpectedControl pictureButton(std::string name, std::string toolTip, bool enabled,
                              std::optional<std::string> frame = std::nullopt) {
    // Geometry, tab index and shown stay unset. A nullopt frame means the check expects the button
    // outside any frame.
    return {.name = std::move(name),
            .text = "",
            .toolTip = std::move(toolTip),
            .enabled = enabled,
            .frame = std::move(frame)};
}

// A box for a master password, holding at most 12 characters.
ExpectedControl passwordBox(std::string name, std::string mask, std::string frame,
                            std::optional<std::string> text = std::nullopt) {
    // The text defaults to unset. A box is checked to be empty only where the caller passes an
    // empty string, as in the first-start window and Text7 of the change window.
    return {.name = std::move(name),
            .text = std::move(text),
            .mask = std::move(mask),
            .maxLength = 12,
            .frame = std::move(frame)};
}

// A row that fixes only the frame a control sits in, and optionally its text.
ExpectedControl inFrame(std::string name, std::string frame,
                        std::optional<std::string> text = std::nullopt) {
    return {.name = std::move(name), .text = std::move(text), .frame = std::move(frame)};
}

// The same check box row serves both password windows. It is always named Check1 and expected
// unticked, with its caption's blanks kept exactly.
ExpectedControl plainTextBox(std::string frame) {
    return {.name = "Check1",
            .text = "  Passwort         in Klartext",
            .ticked = false,
            .frame = std::move(frame)};
}

}  // namespace

// Enabled is expected false right after the load. The table gives no focus order, so the order
// follows from the tab indices of the rows whose controls take the focus. It starts with tab
// indices 1, 2 and 3 (Command1, Command2, Combo1), provided the form's controls of those names
// take the focus.
const ExpectedWindow& mainWindowTable() {
    // The display boxes Text6, Text5 and Text4 share their columns with the hidden edit boxes
    // Text1 to Text3 one row lower, and Combo1 has exactly Text1's rectangle. Frame1's members
    // leave shown unset, and their geometry is relative to Frame1. The image, shape and line rows
    // have no tab index, so they never enter the derived order.
    static const ExpectedWindow table{
        .name = "FormMerkbox",
        .caption = "Merkbox 1.0.7",
        .clientWidth = 6285,
        .clientHeight = 3780,
        .enabled = false,
        .controls = {
            {.name = "Image1", .geometry = ui::Geometry{225, 120, 480, 480}, .shown = true},
            {.name = "Label8",
             .geometry = ui::Geometry{900, 330, 990, 240},
             .tabIndex = 13,
             .shown = true,
             .font = ExpectedFont{"Arial", 9, true},
             .foreColor = kWhite},
            {.name = "Label1",
             .text = "Merkbox",
             .geometry = ui::Geometry{3825, 240, 2265, 465},
             .tabIndex = 0,
             .shown = true,
             .font = ExpectedFont{"Arial", 15.75, true},
             .foreColor = kWhite},
            smallLabel("Label5", "Bezeichnung", {270, 1275, 1215, 240}, 8),
            smallLabel("Label6", "Konto-Nr / User- ID", {3150, 1275, 1215, 165}, 9),
            smallLabel("Label7", "PIN / Kennwort", {4725, 1275, 1290, 165}, 10),
            entryBox("Text6", true, "", {195, 1500, 2715, 315}, 19),
            entryBox("Text5", true, "#", {3060, 1500, 1440, 315}, 18),
            entryBox("Text4", true, "#", {4650, 1500, 1440, 315}, 17),
            smallLabel("Label2", "Eintrag auswählen", {270, 1965, 2790, 240}, 20),
            {.name = "Combo1",
             .text = "",
             .geometry = ui::Geometry{195, 2175, 2715, 315},
             .tabIndex = 3,
             .shown = true},
            entryBox("Text1", false, "", {195, 2175, 2715, 315}, 4),
            entryBox("Text2", false, "#", {3060, 2175, 1440, 315}, 5),
            entryBox("Text3", false, "#", {4650, 2175, 1440, 315}, 6),
            {.name = "Command6",
             .text = "&Zurück",
             .toolTip = " Bearbeiten-Textboxen ausblenden ",
             .geometry = ui::Geometry{210, 2580, 600, 240},
             .tabIndex = 14,
             .shown = false,
             .font = smallFonts()},
            {.name = "Check1",
             .text = "PIN / ID in Klartext",
             .geometry = ui::Geometry{4650, 2625, 1515, 195},
             .tabIndex = 16,
             .shown = true,
             .enabled = false,
             .ticked = false,
             .font = smallFonts(),
             .foreColor = kDarkGrey},
            // Its caption is start-up's count of entries.
            {.name = "Label3",
             .geometry = ui::Geometry{225, 3255, 2115, 255},
             .tabIndex = 22,
             .shown = true,
             .font = smallFonts(),
             .foreColor = kDarkGrey},
            rowButton("Command7", " Infos zum Programm ", 3000, 15, true),
            rowButton("Command8", " Passwort ", 3450, 21, true),
            rowButton("Command4", " Neuer Eintrag ", 3900, 11, true),
            rowButton("Command5", " Daten ändern ", 4350, 12, true),
            rowButton("Command2", " Daten speichern ", 4800, 2, false),
            rowButton("Command3", " Eintrag löschen ", 5250, 7, true),
            rowButton("Command1", " Programm beenden ", 5685, 1, true),
            {.name = "Frame1",
             .text = "",
             .geometry = ui::Geometry{3060, 1275, 3045, 1215},
             .tabIndex = 23,
             .shown = false},
            {.name = "Label4",
             .text = "Bitte gültiges Passwort eingeben",
             .geometry = ui::Geometry{375, 240, 2490, 200},
             .tabIndex = 27,
             .font = ExpectedFont{"Arial", 8.25, false},
             .foreColor = kDarkBlue,
             .frame = "Frame1"},
            {.name = "Text7",
             .text = "",
             .geometry = ui::Geometry{225, 675, 1440, 315},
             .tabIndex = 24,
             .mask = "#",
             .maxLength = 12,
             .frame = "Frame1"},
            {.name = "Command9",
             .text = "",
             .toolTip = " Passwort prüfen ",
             .geometry = ui::Geometry{1950, 675, 380, 350},
             .tabIndex = 25,
             .frame = "Frame1"},
            {.name = "Command10",
             .text = "",
             .toolTip = " Rahmen ausblenden ",
             .geometry = ui::Geometry{2450, 675, 380, 350},
             .tabIndex = 26,
             .frame = "Frame1"},
            {.name = "Shape1", .backColor = kBandColor},
            {.name = "Shape2", .backColor = kBandColor},
            // Horizontal lines across the window.
            {.name = "Line1", .geometry = ui::Geometry{0, 3600, 6285, 0}},
            {.name = "Line2", .geometry = ui::Geometry{0, 3075, 6285, 0}},
            {.name = "Shape3", .frame = "Frame1"},
        }};
    return table;
}

// Rows give tab indices but no geometry. The empty caption is still compared, so the dialog is
// expected to have no title. Label1's font leaves its size open, so only the name and boldness are
// checked. The derived order is Textpwfrage (1), Command1 (4), Command3 (5), given that those
// controls take the focus.
const ExpectedWindow& promptTable() {
    static const ExpectedWindow table{
        .name = "pwfrage",
        .caption = "",
        .borderStyle = ui::BorderStyle::FixedDialog,
        .startPosition = ui::StartPosition::CenterScreen,
        .controls = {
            {.name = "Frame1", .text = "", .tabIndex = 0},
            {.name = "Textpwfrage",
             .text = "",
             .tabIndex = 1,
             .mask = "*",
             .maxLength = 12,
             .frame = "Frame1"},
            {.name = "Label1",
             .text = "Merkbox",
             .tabIndex = 2,
             .font = ExpectedFont{"Arial", std::nullopt, true}},
            {.name = "Label2",
             .text = "Bitte gültiges Passwort eingeben ",
             .tabIndex = 3,
             .frame = "Frame1"},
            {.name = "Command1", .text = "", .toolTip = " Fenster schließen ", .tabIndex = 4},
            {.name = "Command3", .text = "", .toolTip = " Passwort prüfen  ", .tabIndex = 5},
        }};
    return table;
}

// Its rows carry no tab indices, so the focus order is listed explicitly. Text1 and Text2 are
// expected empty, Label1's long text must wrap, and Picture1 is only checked to exist outside any
// frame.
const ExpectedWindow& firstStartTable() {
    static const ExpectedWindow table{
        .name = "pwstartform",
        .caption = "",
        .borderStyle = ui::BorderStyle::FixedDialog,
        .startPosition = ui::StartPosition::CenterScreen,
        .focusOrder = {"Text1", "Text2", "Check1", "Command1", "Command3", "Command4"},
        .controls = {
            {.name = "Label1",
             .text = "Bevor Sie das Programm nutzen können, müssen Sie ein Passwort für den "
                     "Merkbox erstellen. Geben Sie zur Sicherheit das Passwort bitte 2 x ein.",
             .wordWrap = true},
            {.name = "Frame1", .text = ""},
            inFrame("Bezeichnung2", "Frame1", "1."),
            passwordBox("Text1", "*", "Frame1", ""),
            inFrame("Bezeichnung3", "Frame1", "2."),
            passwordBox("Text2", "*", "Frame1", ""),
            plainTextBox("Frame1"),
            pictureButton("Command4", " Neue Eingaben ", true),
            pictureButton("Command3", " Passwort speichern  ", true),
            pictureButton("Command1", " Programm beenden ", true),
            {.name = "Picture1"},
        }};
    return table;
}

// Opens centred on its owner rather than on the screen. The explicit order puts Frame2's buttons
// and box last, as Command10, Command9, Text7. Frame1's caption keeps its leading and trailing
// blank. Command4 and Command3 are expected disabled right after the load.
const ExpectedWindow& passwordChangeTable() {
    static const ExpectedWindow table{
        .name = "pwform",
        .caption = "",
        .borderStyle = ui::BorderStyle::FixedDialog,
        .startPosition = ui::StartPosition::CenterOwner,
        .focusOrder = {"Text1", "Text2", "Check1", "Command1", "Command3", "Command4", "Command10",
                       "Command9", "Text7"},
        .controls = {
            // Hidden in the design; the load shows it.
            {.name = "Frame2", .text = "", .shown = true},
            {.name = "Label4",
             .text = "Bitte Passwort eingeben",
             .foreColor = kDarkBlue,
             .frame = "Frame2"},
            passwordBox("Text7", "#", "Frame2", ""),
            pictureButton("Command9", " Passwort prüfen ", true, "Frame2"),
            pictureButton("Command10", " Rahmen ausblenden ", true, "Frame2"),
            inFrame("Shape3", "Frame2"),
            {.name = "Frame1", .text = " Bitte das Passwort 2 x eingeben ", .shown = true},
            inFrame("Bezeichnung2", "Frame1", "1."),
            passwordBox("Text1", "#", "Frame1"),
            inFrame("Bezeichnung3", "Frame1", "2."),
            passwordBox("Text2", "#", "Frame1"),
            plainTextBox("Frame1"),
            pictureButton("Command4", " Neuer Eintrag ", false),
            pictureButton("Command3", " Passwort speichern ", false),
            pictureButton("Command1", " Fenster schließen ", true),
            {.name = "Picture1"},
        }};
    return table;
}

// Uses a fixed single border instead of a dialog border. Text1 is expected to be a read-only,
// multi-line box whose text is not checked. The derived order is Text1 (0), Command1 (1), given
// that both take the focus.
const ExpectedWindow& informationTable() {
    static const ExpectedWindow table{
        .name = "Merkboxhilfe",
        .caption = "Merkbox",
        .borderStyle = ui::BorderStyle::FixedSingle,
        .startPosition = ui::StartPosition::CenterScreen,
        .controls = {
            {.name = "Text1",
             .tabIndex = 0,
             .readOnly = true,
             .multiLine = true,
             .font = ExpectedFont{"Arial", 8.25, false}},
            {.name = "Command1", .text = "", .toolTip = " Fenster schließen ", .tabIndex = 1},
            {.name = "Label1",
             .text = "Informationen zum Programm",
             .tabIndex = 2,
             .font = ExpectedFont{"Arial", 11.25, true},
             .foreColor = kDarkBlue},
            {.name = "Label8",
             .tabIndex = 3,
             .font = ExpectedFont{"Arial", std::nullopt, true},
             .foreColor = kDarkBlue},
            // Both captions are replaced by the load.
            {.name = "Label2", .tabIndex = 4},
            {.name = "Label3", .tabIndex = 5, .foreColor = kDarkGrey},
        }};
    return table;
}

// Labels, frames and any other kind not listed are left out of every derived focus order.
bool takesFocus(ui::ControlKind kind) {
    return kind == ui::ControlKind::TextBox || kind == ui::ControlKind::Button ||
           kind == ui::ControlKind::CheckBox || kind == ui::ControlKind::ComboBox;
}

// An explicit list wins. Otherwise a row counts only if it has a tab index and the form has a
// control of that name whose kind takes the focus. A row naming a missing control therefore drops
// out here and is reported by the per-control check instead.
std::vector<std::string> expectedFocusOrder(const ExpectedWindow& window, const ui::Form& form) {
    if (!window.focusOrder.empty()) {
        return window.focusOrder;
    }
    std::vector<const ExpectedControl*> rows;
    for (const ExpectedControl& row : window.controls) {
        const ui::Control* control = form.findControl(row.name);
        if (row.tabIndex && control != nullptr && takesFocus(control->kind())) {
            rows.push_back(&row);
        }
    }
    std::sort(rows.begin(), rows.end(),
              [](const auto* a, const auto* b) { return *a->tabIndex < *b->tabIndex; });
    std::vector<std::string> order;
    for (const ExpectedControl* row : rows) {
        order.push_back(row->name);
    }
    return order;
}

// Each line starts on a new line indented by two blanks, so the first mismatch begins below the
// failure header; no lines give an empty string.
std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += "\n  " + line;
    }
    return text;
}

}  // namespace merkbox::testing
