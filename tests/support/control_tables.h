#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ui/form.h"
#include "ui/geometry.h"

namespace merkbox::testing {

// A font as a window's description names it; a size it leaves open is not checked.
struct ExpectedFont {
    std::string name{};
    std::optional<double> points{};
    bool bold = false;
};

// One row of a window's control table: what the window's description gives for the control,
// as the window stands right after it was loaded. What a row leaves empty is not given there
// and is not checked.
struct ExpectedControl {
    std::string name{};
    std::optional<std::string> text{};  // caption, or the text of a box or list
    std::optional<std::string> toolTip{};
    std::optional<ui::Geometry> geometry{};  // twips, relative to the frame it sits in
    std::optional<int> tabIndex{};
    std::optional<bool> shown{};
    std::optional<bool> enabled{};
    std::optional<std::string> mask{};  // empty: no mask
    std::optional<int> maxLength{};
    std::optional<bool> readOnly{};
    std::optional<bool> multiLine{};
    std::optional<bool> wordWrap{};
    std::optional<bool> ticked{};
    std::optional<ExpectedFont> font{};
    ui::Color foreColor{};
    ui::Color backColor{};
    std::optional<std::string> frame{};  // the frame the control sits in
};

struct ExpectedWindow {
    std::string name{};
    std::string caption{};
    std::optional<int> clientWidth{};  // twips
    std::optional<int> clientHeight{};
    std::optional<bool> enabled{};
    std::optional<ui::BorderStyle> borderStyle{};
    std::optional<ui::StartPosition> startPosition{};
    // The controls that take the focus, in tab order. Empty where the rows give tab indices:
    // then it follows from them.
    std::vector<std::string> focusOrder{};
    std::vector<ExpectedControl> controls{};
};

// The main window right after its load on a store whose one entry has no name: start-up then
// leaves every control in its design state, the count label aside.
const ExpectedWindow& mainWindowTable();
const ExpectedWindow& promptTable();
const ExpectedWindow& firstStartTable();
const ExpectedWindow& passwordChangeTable();
const ExpectedWindow& informationTable();

// Whether a control of this kind can take the keyboard focus.
bool takesFocus(ui::ControlKind kind);

// The focus order the window's description gives: its own list, or the controls with a tab
// index that take the focus, by tab index. `form` tells each control's kind.
std::vector<std::string> expectedFocusOrder(const ExpectedWindow& window, const ui::Form& form);

// Every difference between the form's controls and the table, one line each naming the
// control, the property, the expected and the actual value; empty when all match.
std::vector<std::string> controlTableMismatches(const ui::Form& form, const ExpectedWindow& table);

// The mismatches as one message, for a test's failure output.
std::string joined(const std::vector<std::string>& lines);

}  // namespace merkbox::testing
