/*
 * Compares each window's expected control table with the live Qt widgets: text, tooltip, pixel
 * position, visibility, enabled flag, properties of the widget's kind, font, colours, parent frame
 * and the focus chain. Expected positions are in twips and turned into pixels; colours are packed
 * red in the low byte. MismatchReport gathers all differences of a window, and the test expects
 * the joined list to be empty, so one run shows them all. A case picks the window and whether to
 * show every window on a fresh store or to start on a store with one unnamed entry. A separate
 * test presses Tab and checks the focus walk against the table order.
 */
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <cmath>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "qt_program_fixture.h"
#include "support/case_name.h"
#include "support/control_tables.h"
#include "support/mismatch_report.h"

// The windows' control tables read from the widgets the user sees: pixels, fonts, colours,
// masks and the tab order in effect.

namespace merkbox::testing {
namespace {

// 15 twips are one pixel at 100 %; Qt scales the pixels for larger screens itself.
int pixels(int twips) {
    // For example 1440 twips give 96 pixels; 100 twips give 6.67, rounded to 7, and lround rounds
    // halves away from zero.
    return static_cast<int>(std::lround(twips / 15.0));
}

ui::Geometry pixelGeometry(const ui::Geometry& twips) {
    return {pixels(twips.left), pixels(twips.top), pixels(twips.width), pixels(twips.height)};
}

// Red goes in the low byte, green in the next, blue in the third: (255, 0, 0) gives 0x0000FF and
// (0, 0, 255) gives 0xFF0000.
ui::Color colorOf(const QColor& color) {
    return static_cast<std::uint32_t>(color.red()) |
           static_cast<std::uint32_t>(color.green()) << 8 |
           static_cast<std::uint32_t>(color.blue()) << 16;
}

// The first matching cast wins; QAbstractButton covers check boxes and push buttons, and any other
// widget kind yields an empty text.
std::string textOf(const QWidget& widget) {
    QString text;
    if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
        text = label->text();
    } else if (const auto* button = qobject_cast<const QAbstractButton*>(&widget)) {
        text = button->text();
    } else if (const auto* group = qobject_cast<const QGroupBox*>(&widget)) {
        text = group->title();
    } else if (const auto* edit = qobject_cast<const QLineEdit*>(&widget)) {
        text = edit->text();
    } else if (const auto* list = qobject_cast<const QComboBox*>(&widget)) {
        text = list->currentText();
    }
    return text.toStdString();
}

// The character a line edit draws for each of its characters; empty when it shows them.
std::string maskOf(const QLineEdit& edit) {
    // Any echo mode other than Password counts as showing the characters.
    if (edit.echoMode() != QLineEdit::Password) {
        return "";
    }
    // The character comes from the widget's own style, so the comparison follows what it actually
    // draws.
    const int character =
        edit.style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, &edit);
    return QString(QChar(character)).toStdString();
}

void compareKindProperties(MismatchReport& report, const std::string& where,
                           const ExpectedControl& row, const QWidget& widget) {
    // A single-line edit must not be expected as multi-line and a plain-text area must be; the
    // label and check box checks below are separate ifs.
    if (const auto* edit = qobject_cast<const QLineEdit*>(&widget)) {
        report.compare(where, "mask", row.mask, maskOf(*edit));
        report.compare(where, "max length", row.maxLength, edit->maxLength());
        report.compare(where, "read-only", row.readOnly, edit->isReadOnly());
        report.compare(where, "multi-line", row.multiLine, false);
    } else if (const auto* area = qobject_cast<const QPlainTextEdit*>(&widget)) {
        report.compare(where, "read-only", row.readOnly, area->isReadOnly());
        report.compare(where, "multi-line", row.multiLine, true);
    }
    if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
        report.compare(where, "word wrap", row.wordWrap, label->wordWrap());
    }
    if (const auto* check = qobject_cast<const QCheckBox*>(&widget)) {
        report.compare(where, "ticked", row.ticked, check->isChecked());
    }
}

// The colour the widget shows in its middle, as drawn.
ui::Color paintedColor(QWidget& widget) {
    // grab renders the widget with its children; the middle pixel stays clear of borders.
    const QImage image = widget.grab().toImage();
    return colorOf(image.pixelColor(image.width() / 2, image.height() / 2));
}

void compareWidget(MismatchReport& report, const qt::QtHost& host, const ui::Form& form,
                   const ExpectedControl& row, QWidget& widget) {
    const std::string where = form.name() + "." + row.name;
    report.compare(where, "text", row.text, textOf(widget));
    report.compare(where, "tooltip", row.toolTip, widget.toolTip().toStdString());
    // Positions are compared only where the row gives one and the control is not a Line.
    if (row.geometry && form.findControl(row.name)->kind() != ui::ControlKind::Line) {
        const QRect rect = widget.geometry();
        report.compare(where, "position in pixels", std::optional(pixelGeometry(*row.geometry)),
                       ui::Geometry{rect.x(), rect.y(), rect.width(), rect.height()});
    }
    // isHidden reads the widget's own flag, so a window that is not yet shown does not count
    // against it.
    report.compare(where, "shown", row.shown, !widget.isHidden());
    // WA_ForceDisabled is set only when the widget itself was disabled, not when a disabled parent
    // passes it down.
    report.compare(where, "enabled", row.enabled, !widget.testAttribute(Qt::WA_ForceDisabled));
    compareKindProperties(report, where, row, widget);
    const QFont font = widget.font();
    report.compareFont(where, row.font,
                       ui::Font{font.family().toStdString(), font.pointSizeF(), font.bold()});
    if (row.foreColor) {
        report.compare(where, "text colour", std::optional(row.foreColor),
                       colorOf(widget.palette().color(widget.foregroundRole())));
    }
    if (row.backColor) {
        report.compare(where, "painted colour", std::optional(row.backColor), paintedColor(widget));
    }
    // The expected parent is the window unless the row names a frame control, whose widget then
    // must be the parent.
    const QWidget* parent = host.windowFor(form);
    if (row.frame) {
        parent = host.widgetFor(*form.findControl(*row.frame));
    }
    if (widget.parentWidget() != parent) {
        report.add(where + " frame: expected " + row.frame.value_or("none") +
                   ", actual another parent");
    }
}

// The name of the control each widget of the window shows.
std::map<const QWidget*, std::string> controlNames(const qt::QtHost& host, const ui::Form& form) {
    // Lets a widget found in the focus chain be named by its control.
    std::map<const QWidget*, std::string> names;
    for (const ui::Control* control : form.controls()) {
        names[host.widgetFor(*control)] = control->name();
    }
    return names;
}

// The controls in the order the window's focus chain holds their widgets.
std::vector<std::string> focusChain(const qt::QtHost& host, const ui::Form& form) {
    const auto names = controlNames(host, form);
    std::vector<std::string> chain;
    QWidget* window = host.windowFor(form);
    // The focus chain is circular, so the walk stops on returning to the window; widgets of no
    // control, and those without Tab focus such as labels, are skipped.
    for (QWidget* widget = window->nextInFocusChain(); widget != window;
         widget = widget->nextInFocusChain()) {
        auto name = names.find(widget);
        if (name != names.end() && (widget->focusPolicy() & Qt::TabFocus) != 0) {
            chain.push_back(name->second);
        }
    }
    return chain;
}

std::vector<std::string> widgetTableMismatches(const qt::QtHost& host, const ui::Form& form,
                                               const ExpectedWindow& table) {
    MismatchReport report;
    QWidget* window = host.windowFor(form);
    report.compare(table.name, "title", std::optional(table.caption),
                   window->windowTitle().toStdString());
    // The client size is compared only when both width and height are given.
    if (table.clientWidth && table.clientHeight) {
        report.compare(table.name, "client size in pixels",
                       std::optional(ui::Geometry{0, 0, pixels(*table.clientWidth),
                                                  pixels(*table.clientHeight)}),
                       ui::Geometry{0, 0, window->width(), window->height()});
    }
    report.compare(table.name, "focus chain", std::optional(expectedFocusOrder(table, form)),
                   focusChain(host, form));
    for (const ExpectedControl& row : table.controls) {
        const ui::Control* control = form.findControl(row.name);
        // A control missing from the form, or one without a widget, is reported instead of
        // dereferenced.
        if (QWidget* widget = control ? host.widgetFor(*control) : nullptr) {
            compareWidget(report, host, form, row, *widget);
        } else {
            report.add(table.name + "." + row.name + ": no widget");
        }
    }
    return report.lines();
}

// form picks the window from the running program's set; table yields its expected rows.
struct WindowCase {
    std::string name;
    bool freshStore;  // else one entry without a name, so that the prompt opens
    std::function<ui::Form&(WindowSet&)> form;
    std::function<const ExpectedWindow&()> table;
};

void PrintTo(const WindowCase& window, std::ostream* out) {
    *out << window.name;
}

class QtControlTableTest : public QtProgramTest,
                           public ::testing::WithParamInterface<WindowCase> {};

TEST_P(QtControlTableTest, WidgetsMatchTheTable) {
    const WindowCase& window = GetParam();
    // A store with one nameless entry makes the start open the prompt instead of the main window.
    if (window.freshStore) {
        showEveryWindow();
    } else {
        writeStore("Merkbox.mdb", {{"", "", ""}});
        start();
    }
    // Asserted first, since the comparison dereferences the window.
    ASSERT_NE(host.windowFor(window.form(*windows)), nullptr);
    EXPECT_EQ(joined(widgetTableMismatches(host, window.form(*windows), window.table())), "");
}

INSTANTIATE_TEST_SUITE_P(
    Windows, QtControlTableTest,
    ::testing::Values(
        WindowCase{"MainWindow", false, [](WindowSet& set) -> ui::Form& { return set.merkbox; },
                   mainWindowTable},
        WindowCase{"Prompt", false, [](WindowSet& set) -> ui::Form& { return set.frage; },
                   promptTable},
        WindowCase{"FirstStart", true, [](WindowSet& set) -> ui::Form& { return set.startform; },
                   firstStartTable},
        WindowCase{"PasswordChange", true, [](WindowSet& set) -> ui::Form& { return set.change; },
                   passwordChangeTable},
        WindowCase{"Information", true, [](WindowSet& set) -> ui::Form& { return set.information; },
                   informationTable}),
    CaseName());

class QtMainWindowTabTest : public QtProgramTest {};

// Tab walks the controls that take input in the order of their tab indices, and comes round.
TEST_F(QtMainWindowTabTest, TabWalksTheUsableControlsInTheTableOrder) {
    startUnlocked({{"", "", ""}});
    std::vector<std::string> expected;
    for (const std::string& name : expectedFocusOrder(mainWindowTable(), merkbox())) {
        // Only usable controls are expected to take the focus; the first is appended again so the
        // walk must come round.
        if (merkbox().findControl(name)->usable()) {
            expected.push_back(name);
        }
    }
    ASSERT_FALSE(expected.empty());
    expected.push_back(expected.front());

    auto names = controlNames(host, merkbox());
    host.widgetFor(*merkbox().findControl(expected.front()))->setFocus();
    // operator[] yields an empty name for a focused widget of no control, which fails the
    // comparison instead of crashing.
    std::vector<std::string> walked{names[QApplication::focusWidget()]};
    // One Tab per step after the start: five usable controls give six expected names and five
    // presses.
    for (std::size_t step = 1; step < expected.size(); ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        walked.push_back(names[QApplication::focusWidget()]);
    }
    EXPECT_EQ(walked, expected);
}

}  // namespace
}  // namespace merkbox::testing
