#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "qt_program_fixture.h"
#include "support/case_name.h"
#include "support/covered_controls.h"

// While a frame lies over controls, the user reaches none of them: not by Tab, mouse or
// shortcut, and not through the accessibility interface.

namespace merkbox::testing {
namespace {

const std::vector<Entry> kEntries = {{"Bank", "DE44 5001", "4711"}, {"Post", "P-7781", "0815-X"}};

// The secret a text gives away, or an empty text.
std::string secretIn(const QString& text) {
    for (const char* secret : {"DE44 5001", "4711", "P-7781", "0815-X"}) {
        if (text.contains(QString::fromUtf8(secret))) {
            return secret;
        }
    }
    return {};
}

QWidget* focusWidget() {
    return QApplication::focusWidget();
}

// Everything the accessibility interface tells about an element and all below it, the texts and
// values of the boxes included.
void collectAccessibleTexts(QAccessibleInterface* element, QStringList& texts) {
    for (QAccessible::Text kind :
         {QAccessible::Name, QAccessible::Value, QAccessible::Description, QAccessible::Help}) {
        texts << element->text(kind);
    }
    if (QAccessibleTextInterface* text = element->textInterface()) {
        texts << text->text(0, text->characterCount());
    }
    if (QAccessibleValueInterface* value = element->valueInterface()) {
        texts << value->currentValue().toString();
    }
    for (int i = 0; i < element->childCount(); ++i) {
        if (QAccessibleInterface* child = element->child(i)) {
            collectAccessibleTexts(child, texts);
        }
    }
}

// The main window unlocked, with two entries.
class QtCoveredControlsTest : public QtProgramTest {
  public:
    using QtProgramTest::merkbox;

    void SetUp() override {
        startUnlocked(kEntries);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(host.windowFor(merkbox())->isEnabled());
    }

    void click(const ui::Control& control) {
        QTest::mouseClick(host.widgetFor(control), Qt::LeftButton);
    }

    // Ticks the check box: the frame asks for the password, the values wait behind it.
    void startReveal() {
        click(merkbox().Check1);
        ASSERT_TRUE(merkbox().Frame1.visible());
        ASSERT_EQ(focusWidget(), host.widgetFor(merkbox().Text7));
    }

    // Picks the second entry from the list with the keyboard.
    void pickSecondEntry() {
        QWidget* list = host.widgetFor(merkbox().Combo1);
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Home);
        QTest::keyClick(list, Qt::Key_Down);
        ASSERT_EQ(merkbox().Combo1.text(), "Post");
    }

    // Selects all in the focused widget and copies it; returns the secret the clipboard then
    // holds, if any.
    static std::string copyFromFocus() {
        QGuiApplication::clipboard()->setText("nichts");
        QTest::keyClick(focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(focusWidget(), Qt::Key_C, Qt::ControlModifier);
        return secretIn(QGuiApplication::clipboard()->text());
    }

    // Walks the whole tab chain with the key, copying at each stop.
    void copyAlongTheTabChain(Qt::Key key, Qt::KeyboardModifiers modifiers) {
        for (std::size_t i = 0; i < merkbox().controls().size(); ++i) {
            QTest::keyClick(focusWidget(), key, modifiers);
            ui::Control* focus = merkbox().focus();
            SCOPED_TRACE(focus != nullptr ? focus->name() : "none");
            EXPECT_EQ(copyFromFocus(), "");
        }
    }

    // The four boxes of account number and PIN, display row first.
    std::vector<ui::TextBox*> secretBoxes() {
        return {&merkbox().Text5, &merkbox().Text4, &merkbox().Text2, &merkbox().Text3};
    }

    // Where a box lies in its window, whether or not its widget is shown.
    QPoint placeOf(const ui::TextBox& box) {
        QWidget* widget = host.widgetFor(box);
        return widget->parentWidget()->mapTo(host.windowFor(merkbox()),
                                             widget->geometry().center());
    }
};

TEST_F(QtCoveredControlsTest, ShiftTabAndCopyDoNotReachTheValuesWhileTheFrameAsks) {
    startReveal();
    // Three steps back from the password box lies the account number, one more the PIN.
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    }
    EXPECT_EQ(copyFromFocus(), "");
    QTest::keyClick(focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(copyFromFocus(), "");
}

TEST_F(QtCoveredControlsTest, TheRightPasswordUncoversTheValuesInPlainText) {
    startReveal();
    type(focusWidget(), kMasterPassword);
    QTest::keyClick(focusWidget(), Qt::Key_Return);
    ASSERT_FALSE(merkbox().Frame1.visible());
    auto* account = widgetOf<QLineEdit>(merkbox().Text5);
    EXPECT_TRUE(account->isVisible());
    EXPECT_EQ(account->displayText(), "DE44 5001");
    EXPECT_EQ(widgetOf<QLineEdit>(merkbox().Text4)->displayText(), "4711");

    // Masked again, the values stay in their boxes.
    click(merkbox().Check1);
    EXPECT_EQ(account->text(), "DE44 5001");
    EXPECT_EQ(account->displayText(), "#########");
}

TEST_F(QtCoveredControlsTest, HidingTheFrameGivesTheBoxesTheirValuesBackMasked) {
    startReveal();
    pickSecondEntry();
    click(merkbox().Command10);
    ASSERT_FALSE(merkbox().Frame1.visible());
    auto* pin = widgetOf<QLineEdit>(merkbox().Text4);
    EXPECT_TRUE(pin->isVisible());
    EXPECT_EQ(pin->text(), "0815-X");
    EXPECT_EQ(pin->displayText(), "######");
}

// Holding the boxes out of reach changes nothing the user sees: the frame hid them before.
TEST_F(QtCoveredControlsTest, TheWindowLooksTheSameAsWithTheBoxesBehindTheFrame) {
    startReveal();
    QWidget* window = host.windowFor(merkbox());
    const QImage held = window->grab().toImage();
    const std::vector<std::string> covered = coveredControls(merkbox());
    ASSERT_FALSE(covered.empty());
    for (const std::string& name : covered) {
        ui::Control& control = *merkbox().findControl(name);
        if (auto* edit = widgetOf<QLineEdit>(control)) {
            edit->setText(QString::fromStdString(static_cast<ui::TextBox&>(control).text()));
        }
        host.widgetFor(control)->show();
    }
    EXPECT_EQ(window->grab().toImage(), held);
}

// What the user may do while the frame asks, before looking for a way to the values.
struct PendingCase {
    std::string name;
    std::function<void(QtCoveredControlsTest&)> meanwhile;
};

void PrintTo(const PendingCase& pending, std::ostream* out) {
    *out << pending.name;
}

const std::vector<PendingCase> kPendingCases = {
    {"DisplayRow", [](QtCoveredControlsTest&) {}},
    {"AnotherEntryPicked", [](QtCoveredControlsTest& test) { test.pickSecondEntry(); }},
    {"EditRowOfAChange", [](QtCoveredControlsTest& test) { test.click(test.merkbox().Command5); }},
};

class QtPendingRevealTest : public QtCoveredControlsTest,
                            public ::testing::WithParamInterface<PendingCase> {
  protected:
    void SetUp() override {
        QtCoveredControlsTest::SetUp();
        startReveal();
        GetParam().meanwhile(*this);
    }
};

TEST_P(QtPendingRevealTest, NoStopOfTheTabChainCopiesAValue) {
    copyAlongTheTabChain(Qt::Key_Backtab, Qt::ShiftModifier);
    copyAlongTheTabChain(Qt::Key_Tab, Qt::NoModifier);
}

TEST_P(QtPendingRevealTest, TheMouseFindsTheFrameWhereTheValuesLie) {
    QWidget* window = host.windowFor(merkbox());
    QWidget* frame = host.widgetFor(merkbox().Frame1);
    for (ui::TextBox* box : secretBoxes()) {
        SCOPED_TRACE(box->name());
        const QPoint place = placeOf(*box);
        // Clicks, context menus and drags go to the widget under the mouse.
        QWidget* hit = window->childAt(place);
        EXPECT_TRUE(hit == frame || frame->isAncestorOf(hit));
        QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, {}, place);
        EXPECT_NE(focusWidget(), host.widgetFor(*box));
        EXPECT_EQ(copyFromFocus(), "");
    }
}

TEST_P(QtPendingRevealTest, TheAccessibilityInterfaceReadsNoValue) {
    QStringList texts;
    collectAccessibleTexts(QAccessible::queryAccessibleInterface(host.windowFor(merkbox())), texts);
    ASSERT_FALSE(texts.isEmpty());
    for (const QString& text : texts) {
        EXPECT_EQ(secretIn(text), "");
    }
}

INSTANTIATE_TEST_SUITE_P(WhileTheFrameAsks, QtPendingRevealTest, ::testing::ValuesIn(kPendingCases),
                         CaseName{});

// The password-change window's check frame lies over the boxes for the new password, which
// hold the current one once it has been proved.
TEST_F(QtCoveredControlsTest, ThePasswordChangeBoxesStayOutOfReachUntilTheCheck) {
    password::pwform& change = windows->change;
    std::vector<std::string> stops;
    std::string focusAfterPlainText;
    QString firstBoxAfterCheck;
    QTimer::singleShot(0, [&] {
        for (std::size_t i = 0; i < change.controls().size(); ++i) {
            QTest::keyClick(focusWidget(), Qt::Key_Tab);
            stops.push_back(change.focus() != nullptr ? change.focus()->name() : "none");
        }
        // Plain text would put the focus into the first box, which the frame still covers.
        click(change.Check1);
        focusAfterPlainText = change.focus() != nullptr ? change.focus()->name() : "none";
        click(change.Check1);

        QWidget* entry = host.widgetFor(change.Text7);
        entry->setFocus();
        type(entry, kMasterPassword);
        QTest::keyClick(entry, Qt::Key_Return);
        firstBoxAfterCheck = widgetOf<QLineEdit>(change.Text1)->text();
        click(change.Command1);
    });
    click(merkbox().Command8);

    EXPECT_FALSE(stops.empty());
    for (const std::string& stop : stops) {
        EXPECT_NE(stop, "Text1");
        EXPECT_NE(stop, "Text2");
    }
    EXPECT_NE(focusAfterPlainText, "Text1");
    EXPECT_EQ(firstBoxAfterCheck, kMasterPassword);
}

}  // namespace
}  // namespace merkbox::testing
