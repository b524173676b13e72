/*
 * Checks that the Qt host turns the controls of a sample form into Qt widgets and keeps both sides
 * in step. Each test starts with the form shown, looks up the widget the host made for a control,
 * and then reads it or drives it with QTest, an accessibility action or a dispatched handler. It
 * compares what follows with the control and with the log of events the form records. Changes made
 * through controls must reach widgets without raising their events twice, and user input on
 * widgets must come back to the controls once.
 */
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <string>
#include <vector>

#include "qt_host_fixture.h"
#include "sample_form.h"

namespace merkbox::testing {
namespace {

using Log = std::vector<std::string>;

class QtWidgetsTest : public QtHostTest {
  protected:
    // Showing the form here means every widget exists before a test looks one up; tests that need
    // the keyboard still call showActive themselves.
    void SetUp() override { host.show(form, ui::Modality::Modeless); }

    // Can return null, which is why the geometry test asserts on it before reading the widget.
    QWidget* widget(const ui::Control& control) const { return host.widgetFor(control); }

    // Takes the base fixture's host, which is constructed before this member because base classes
    // are built first.
    SampleForm form{host};
};

// Each expected rectangle is in pixels of the widget's parent, which is why Command9 is given
// relative to Frame1, as the parentWidget check after the loop confirms.
TEST_F(QtWidgetsTest, ControlsGetTheirWidgetsAtTheirTwipsGeometry) {
    struct Case {
        const ui::Control& control;
        const char* widgetClass;
        QRect pixels;
    };
    const std::vector<Case> cases = {
        {form.Text1, "QLineEdit", QRect(13, 145, 181, 21)},
        {form.Label1, "QLabel", QRect(13, 127, 100, 17)},
        {form.Check1, "QCheckBox", QRect(13, 200, 167, 17)},
        {form.Combo1, "QComboBox", QRect(207, 145, 167, 21)},
        {form.Command1, "QPushButton", QRect(300, 240, 80, 27)},
        {form.Frame1, "QGroupBox", QRect(200, 30, 187, 90)},
        // Relative to its frame.
        {form.Command9, "QPushButton", QRect(10, 40, 67, 27)},
        {form.Shape1, "QWidget", QRect(0, 0, 400, 20)},
        // A level line from x 0 to x 400 takes both end pixels and one row.
        {form.Line1, "QWidget", QRect(0, 233, 401, 1)},
        {form.Text4, "QPlainTextEdit", QRect(13, 30, 180, 90)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control.name());
        ASSERT_NE(widget(c.control), nullptr);
        EXPECT_TRUE(widget(c.control)->inherits(c.widgetClass));
        EXPECT_EQ(widget(c.control)->geometry(), c.pixels);
    }
    EXPECT_EQ(widget(form.Command9)->parentWidget(), widget(form.Frame1));
    EXPECT_EQ(host.windowFor(form)->size(), QSize(400, 300));
    // Equal minimum and maximum sizes pin the window at 400 by 300, so the user cannot resize it.
    EXPECT_EQ(host.windowFor(form)->minimumSize(), host.windowFor(form)->maximumSize());
}

TEST_F(QtWidgetsTest, CaptionsAndTooltipsAreShownExactlyBlanksIncluded) {
    // Leading and trailing blanks must come through unchanged, so a trimmed tooltip fails here.
    EXPECT_EQ(widget(form.Command1)->toolTip(), " Programm beenden ");
    EXPECT_EQ(widget(form.Command6)->toolTip(), " Bearbeiten-Textboxen ausblenden ");
    EXPECT_EQ(widget(form.Command9)->toolTip(), QString::fromUtf8(" Passwort prüfen "));
    // The ampersand stays in the text, so Qt underlines Z and binds Alt+Z, which the next test
    // presses.
    EXPECT_EQ(widgetOf<QPushButton>(form.Command6)->text(), QString::fromUtf8("&Zurück"));
    EXPECT_EQ(widgetOf<QLabel>(form.Label1)->text(), "Name:");
    EXPECT_EQ(widgetOf<QCheckBox>(form.Check1)->text(), "PIN / ID in Klartext");
    EXPECT_EQ(widgetOf<QGroupBox>(form.Frame1)->title(), "Passwort");
    EXPECT_EQ(host.windowFor(form)->windowTitle(), "SampleForm");
}

TEST_F(QtWidgetsTest, TheAmpersandInACaptionGivesTheAltKey) {
    // The window must be active for the Alt shortcut to reach it.
    showActive(form);
    QTest::keyClick(host.windowFor(form), Qt::Key_Z, Qt::AltModifier);
    // A mnemonic shows the button pressed for a moment before it clicks.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.log.size() > 1; }));
    // Form_Activate comes from showActive, and Command6_Click from the shortcut.
    EXPECT_EQ(form.log, (Log{"Form_Activate", "Command6_Click"}));
}

TEST_F(QtWidgetsTest, ColoursAreReadBlueInTheHighByte) {
    // kDarkBlue is &H00800000 and kTeal &H00808000.
    EXPECT_EQ(widget(form.Label1)->palette().color(QPalette::WindowText), QColor(0, 0, 128));
    // Grabbing the widget and reading its centre pixel checks the colour actually painted, not
    // only a palette entry.
    const QImage shape = widget(form.Shape1)->grab().toImage();
    EXPECT_EQ(shape.pixelColor(shape.width() / 2, shape.height() / 2), QColor(0, 128, 128));

    const QFont font = widget(form.Label1)->font();
    EXPECT_EQ(font.family(), "Arial");
    // 8.25 is a fractional size, so pointSizeF is compared rather than the rounded pointSize.
    EXPECT_DOUBLE_EQ(font.pointSizeF(), 8.25);
    EXPECT_TRUE(font.bold());
}

TEST_F(QtWidgetsTest, ControlChangesReachTheirWidgetsWithoutComingBack) {
    form.Text1.setText("Neu");
    form.Label1.setCaption("Anzahl: 3");
    form.Command1.setToolTip(" Fenster schließen ");
    form.Command6.setVisible(false);
    form.Text2.setEnabled(false);
    form.setCaption("Anders");
    EXPECT_EQ(widgetOf<QLineEdit>(form.Text1)->text(), "Neu");
    EXPECT_EQ(widgetOf<QLabel>(form.Label1)->text(), "Anzahl: 3");
    EXPECT_EQ(widget(form.Command1)->toolTip(), QString::fromUtf8(" Fenster schließen "));
    EXPECT_TRUE(widget(form.Command6)->isHidden());
    EXPECT_FALSE(widget(form.Text2)->isEnabled());
    EXPECT_EQ(host.windowFor(form)->windowTitle(), "Anders");

    // Each change raises its event once, from the control, not again from the widget.
    form.Check1.setValue(1);
    form.Combo1.setText("Mail");
    EXPECT_TRUE(widgetOf<QCheckBox>(form.Check1)->isChecked());
    auto* combo = widgetOf<QComboBox>(form.Combo1);
    EXPECT_EQ(combo->currentText(), "Mail");
    // One entry per change: if a widget signal echoed back to the control, the log would hold a
    // second entry.
    EXPECT_EQ(form.log, (Log{"Check1_Click 1", "Combo1_Click Mail"}));

    form.Combo1.clear();
    EXPECT_EQ(combo->count(), 0);
    // With the list empty there is no current item, so the index is -1.
    EXPECT_EQ(combo->currentIndex(), -1);
    for (const char* item : {"Auto", "Bank", "Mail"}) {
        form.Combo1.addItem(item);
    }
    EXPECT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(2), "Mail");
    // Refilling the list raises no event: the log still holds only the two entries from before.
    EXPECT_EQ(form.log.size(), 2u);

    form.setEnabled(false);
    EXPECT_FALSE(host.windowFor(form)->isEnabled());
}

TEST_F(QtWidgetsTest, UserActionsReachTheirControls) {
    auto* check = widgetOf<QCheckBox>(form.Check1);
    QTest::mouseClick(check, Qt::LeftButton);
    EXPECT_EQ(form.Check1.value(), 1);
    QTest::mouseClick(check, Qt::LeftButton);
    EXPECT_EQ(form.Check1.value(), 0);

    // A single Down press leaves the combo at index 0, whose item the log below shows as Bank.
    QTest::keyClick(widget(form.Combo1), Qt::Key_Down);
    EXPECT_EQ(form.Combo1.listIndex(), 0);

    QTest::mouseClick(widget(form.Command9), Qt::LeftButton);
    // A click on the disabled Command1 must not reach the control, so the log ends with
    // Command9_Click.
    form.Command1.setEnabled(false);
    QTest::mouseClick(widget(form.Command1), Qt::LeftButton);

    EXPECT_EQ(form.log,
              (Log{"Check1_Click 1", "Check1_Click 0", "Combo1_Click Bank", "Command9_Click"}));
}

// Assistive technology's toggle action (AT-SPI's, through Qt's accessible button) toggles the
// box without a click: the control learns it all the same, once.
TEST_F(QtWidgetsTest, AToggleWithoutAClickReachesTheCheckBox) {
    auto* check = widgetOf<QCheckBox>(form.Check1);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(check);
    ASSERT_NE(accessible, nullptr);
    ASSERT_NE(accessible->actionInterface(), nullptr);
    accessible->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(form.Check1.value(), 1);
    EXPECT_TRUE(check->isChecked());
    // toggle() also changes the box without a click, and the second log entry shows the control
    // follows it.
    check->toggle();
    EXPECT_EQ(form.Check1.value(), 0);
    EXPECT_EQ(form.log, (Log{"Check1_Click 1", "Check1_Click 0"}));
}

TEST_F(QtWidgetsTest, TabFollowsTheTabIndexAndTheFormKnowsWhereTheFocusIs) {
    showActive(form);
    form.setFocus(form.Text1);
    ASSERT_EQ(QApplication::focusWidget(), widget(form.Text1));

    std::vector<std::string> visited;
    // Nine presses go round all eight reachable controls and on to Text2 again, which shows the
    // order wraps.
    for (int i = 0; i < 9; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited.push_back(form.focus() != nullptr ? form.focus()->name() : "none");
        // The form's own record of the focus must name the control whose widget Qt focused.
        EXPECT_EQ(QApplication::focusWidget(), widget(*form.focus()));
    }
    // Text3 lies behind Frame1, out of reach.
    EXPECT_EQ(visited,
              (std::vector<std::string>{"Text2", "Check1", "Combo1", "Command6", "Command1",
                                        "Command9", "Text4", "Text1", "Text2"}));
}

TEST_F(QtWidgetsTest, AMultiLineBoxShowsItsLinesReadOnlyAndSelectable) {
    auto* box = widgetOf<QPlainTextEdit>(form.Text4);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->toPlainText(), "Zeile 1\nZeile 2");
    EXPECT_TRUE(box->isReadOnly());
    EXPECT_TRUE(box->textInteractionFlags() & Qt::TextSelectableByKeyboard);

    QTest::keyClicks(box, "xy");
    // The typed keys change nothing because the box is read-only, and the control keeps CR LF line
    // ends where the widget shows plain LF.
    EXPECT_EQ(form.Text4.text(), "Zeile 1\r\nZeile 2");
    form.Text4.setText("Neu\r\nText");
    EXPECT_EQ(box->toPlainText(), "Neu\nText");
}

TEST_F(QtWidgetsTest, AFrameCoversTheBoxBehindIt) {
    QWidget* window = host.windowFor(form);
    QWidget* box = widget(form.Text3);
    // childAt returns the topmost child at that point, so finding Frame1 or one of its children
    // there means the frame hides Text3.
    QWidget* hit = window->childAt(box->geometry().center());
    ASSERT_NE(hit, nullptr);
    EXPECT_TRUE(hit == widget(form.Frame1) || widget(form.Frame1)->isAncestorOf(hit));
}

TEST_F(QtWidgetsTest, AFrameHoldsTheBoxBehindItOutOfReachUntilTheHandlerThatHidesItEnds) {
    auto* box = widgetOf<QLineEdit>(form.Text3);
    form.Text3.setText("geheim");
    // While the frame covers Text3, its widget stays hidden and empty even after setText; only the
    // control holds the text.
    EXPECT_TRUE(box->isHidden());
    EXPECT_EQ(box->text(), "");

    // dispatch runs the lambda as an event handler, and the widget catches up with the control
    // only after the handler returns.
    host.dispatch([&] {
        form.Frame1.setVisible(false);
        // The handler is not done: the box may still be changed before anyone sees it.
        EXPECT_TRUE(box->isHidden());
        EXPECT_EQ(box->text(), "");
        form.Text3.setText("neu");
    });
    EXPECT_FALSE(box->isHidden());
    EXPECT_EQ(box->text(), "neu");

    form.Frame1.setVisible(true);
    EXPECT_TRUE(box->isHidden());
    EXPECT_EQ(box->text(), "");
    // Showing the frame again hides and empties the widget, but the control's text is left as it
    // was.
    EXPECT_EQ(form.Text3.text(), "neu");
}

}  // namespace
}  // namespace merkbox::testing
