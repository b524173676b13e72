/*
 * Compares a loaded form with its expected control table and collects every difference as a
 * readable line. controlTableMismatches checks the window's own properties and its focus order. It
 * then checks each table row against the control of the same name through compareControl, which
 * adds the properties only some kinds have. All comparisons feed one MismatchReport, whose lines
 * are returned. A row whose control is missing yields one line instead of its properties.
 */
#include <algorithm>

#include "support/control_tables.h"
#include "support/mismatch_report.h"
#include "ui/controls.h"

// Reads a form's control model against its table.

namespace merkbox::testing {

namespace {

// The value a row's `text` is compared with. It is the caption for labels, buttons, check boxes
// and frames, the current text for text and combo boxes, and empty for any other kind.
std::string textOf(const ui::Control& control) {
    switch (control.kind()) {
        case ui::ControlKind::Label:
            return static_cast<const ui::Label&>(control).caption();
        case ui::ControlKind::TextBox:
            return static_cast<const ui::TextBox&>(control).text();
        case ui::ControlKind::Button:
            return static_cast<const ui::Button&>(control).caption();
        case ui::ControlKind::CheckBox:
            return static_cast<const ui::CheckBox&>(control).caption;
        case ui::ControlKind::ComboBox:
            return static_cast<const ui::ComboBox&>(control).text();
        case ui::ControlKind::Frame:
            return static_cast<const ui::Frame&>(control).caption;
        default:
            return "";
    }
}

// Kind-specific properties are read only from a control of that kind. If a row sets any text-box
// property on a control that is not a text box, one line is added instead of the comparisons. Word
// wrap and ticked on other kinds are not reported.
void compareKindProperties(MismatchReport& report, const std::string& where,
                           const ExpectedControl& row, const ui::Control& control) {
    if (const auto* box = dynamic_cast<const ui::TextBox*>(&control)) {
        report.compare(where, "mask", row.mask, box->passwordChar());
        report.compare(where, "max length", row.maxLength, box->maxLength);
        report.compare(where, "read-only", row.readOnly, box->readOnly);
        report.compare(where, "multi-line", row.multiLine, box->multiLine);
    } else if (row.mask || row.maxLength || row.readOnly || row.multiLine) {
        report.add(where + ": expected a text box");
    }
    if (const auto* label = dynamic_cast<const ui::Label*>(&control)) {
        report.compare(where, "word wrap", row.wordWrap, label->wordWrap);
    }
    if (const auto* check = dynamic_cast<const ui::CheckBox*>(&control)) {
        report.compare(where, "ticked", row.ticked, check->value() != 0);
    }
}

void compareControl(MismatchReport& report, const std::string& window, const ExpectedControl& row,
                    const ui::Control& control) {
    const std::string where = window + "." + row.name;
    report.compare(where, "text", row.text, textOf(control));
    report.compare(where, "tooltip", row.toolTip, control.toolTip());
    report.compare(where, "position", row.geometry, control.geometry);
    // A control without a tab index is compared as -1.
    report.compare(where, "tab index", row.tabIndex, control.tabIndex.value_or(-1));
    report.compare(where, "shown", row.shown, control.visible());
    report.compare(where, "enabled", row.enabled, control.enabled());
    compareKindProperties(report, where, row, control);
    report.compareFont(where, row.font, control.font);
    report.compare(where, "text colour", row.foreColor, control.foreColor);
    report.compare(where, "back colour", row.backColor, control.backColor);
    // A control outside any frame reads as the empty name, and a row without a frame expects
    // exactly that. The frame is therefore always checked, even for rows that give only a name.
    const std::string container = control.container ? control.container->name() : "";
    report.compare(where, "frame", std::optional(row.frame.value_or("")), container);
}

// Keeps the controls that have a tab index and whose kind takes the focus, ordered by tab index.
// The stable sort keeps declaration order among equal indices.
std::vector<std::string> actualFocusOrder(const ui::Form& form) {
    std::vector<const ui::Control*> chain;
    for (const ui::Control* control : form.controls()) {
        if (control->tabIndex && takesFocus(control->kind())) {
            chain.push_back(control);
        }
    }
    std::stable_sort(chain.begin(), chain.end(),
                     [](const auto* a, const auto* b) { return *a->tabIndex < *b->tabIndex; });
    std::vector<std::string> names;
    for (const ui::Control* control : chain) {
        names.push_back(control->name());
    }
    return names;
}

}  // namespace

std::vector<std::string> controlTableMismatches(const ui::Form& form, const ExpectedWindow& table) {
    MismatchReport report;
    const std::string& window = table.name;
    // Name and caption are always given by a table, so they are always compared.
    report.compare(window, "name", std::optional(window), form.name());
    report.compare(window, "title", std::optional(table.caption), form.caption());
    report.compare(window, "client width", table.clientWidth, form.clientWidth);
    report.compare(window, "client height", table.clientHeight, form.clientHeight);
    report.compare(window, "enabled", table.enabled, form.enabled());
    report.compare(window, "border", table.borderStyle, form.borderStyle);
    report.compare(window, "start position", table.startPosition, form.startPosition);
    // The expected order is the table's own list or, without one, its rows' tab indices filtered
    // by the kinds found on this form.
    report.compare(window, "focus order", std::optional(expectedFocusOrder(table, form)),
                   actualFocusOrder(form));
    // Only controls the table lists are checked; controls of the form without a row are not
    // reported.
    for (const ExpectedControl& row : table.controls) {
        if (const ui::Control* control = form.findControl(row.name)) {
            compareControl(report, window, row, *control);
        } else {
            report.add(window + "." + row.name + ": no such control");
        }
    }
    return report.lines();
}

}  // namespace merkbox::testing
