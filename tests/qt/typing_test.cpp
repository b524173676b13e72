/*
 * Checks how the Qt host turns key and input method events in a QLineEdit into the form's KeyPress
 * handler and into the TextBox's text. SetUp shows a fresh SampleForm; each test then drives its
 * widgets with QTest and compares the logged or collected codes, the control's text and the
 * widget's text. The cases cover plain characters, Ctrl combinations, composed characters, mouse
 * pasting, handlers that rewrite the text or unload the form, masks and length limits.
 */
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <string>
#include <vector>

#include "qt_host_fixture.h"
#include "sample_form.h"

namespace merkbox::testing {
namespace {

using Log = std::vector<std::string>;

class QtTypingTest : public QtHostTest {
  protected:
    void SetUp() override {
        host.show(form, ui::Modality::Modeless);
        text1 = widgetOf<QLineEdit>(form.Text1);
        // Every test needs this widget, so a missing one stops the test here.
        ASSERT_NE(text1, nullptr);
    }

    // The form is a member of the derived class, so it is destroyed before the host it was built
    // with.
    SampleForm form{host};
    QLineEdit* text1 = nullptr;
};

TEST_F(QtTypingTest, KeyPressSeesTheTextBeforeTheTypedCharacter) {
    QTest::keyClicks(text1, "ab");
    QTest::keyClick(text1, Qt::Key_Backspace);
    // The codes trace the keys in order: 97 for 'a', 98 for 'b', 8 for Backspace, 13 for Return.
    // Each log line shows the text the box had before that key.
    QTest::keyClick(text1, Qt::Key_Return);

    // Backspace's handler still sees the character it removes; Enter changes nothing.
    EXPECT_EQ(form.log, (Log{"Text1_KeyPress 97 ''", "Text1_KeyPress 98 'a'",
                             "Text1_KeyPress 8 'ab'", "Text1_KeyPress 13 'a'"}));
    EXPECT_EQ(form.Text1.text(), "a");
    EXPECT_EQ(text1->text(), "a");
}

TEST_F(QtTypingTest, ACharacterComposedInAnInputMethodRaisesKeyPressFirst) {
    QTest::keyClicks(text1, "a");
    QInputMethodEvent composed;
    // A commit string with no preedit stands for a finished character from an input method. ê is
    // U+00EA, so the KeyPress code is 234.
    composed.setCommitString(QString::fromUtf8("ê"));
    QCoreApplication::sendEvent(text1, &composed);

    EXPECT_EQ(form.log, (Log{"Text1_KeyPress 97 ''", "Text1_KeyPress 234 'a'"}));
    EXPECT_EQ(form.Text1.text(), "aê");
}

struct Press {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers = {};
    // Text is given only for non-ASCII keys; keyClick cannot derive it for them.
    QString text = {};  // the typed character, where the key is no ASCII one
};

struct KeyCase {
    const char* name;
    std::vector<Press> presses;
    std::vector<int> codes;  // KeyPress codes raised, in order
    QString textAfter;
};

// Every key that types a character raises KeyPress with its code before the box applies it,
// also when the box takes it as a command (Ctrl+V pastes, Ctrl+Z undoes); keys that type no
// character raise none. The box holds "abc" with the cursor at its end and "xy" on the
// clipboard.
TEST_F(QtTypingTest, EveryKeyThatTypesACharacterRaisesKeyPressWithItsCode) {
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    // A Ctrl letter raises its control code, which is its place in the alphabet: A is 1, C is 3, V
    // is 22, X is 24, Z is 26. Shift does not change it.
    const std::vector<KeyCase> cases = {
        {"letter", {{Qt::Key_D}}, {'d'}, "abcd"},
        {"umlaut", {{Qt::Key_Adiaeresis, {}, QString::fromUtf8("ä")}}, {228}, "abcä"},
        {"Ctrl+A, Ctrl+V", {{Qt::Key_A, ctrl}, {Qt::Key_V, ctrl}}, {1, 22}, "xy"},
        {"Ctrl+A, Ctrl+X", {{Qt::Key_A, ctrl}, {Qt::Key_X, ctrl}}, {1, 24}, ""},
        {"Ctrl+A, Ctrl+C", {{Qt::Key_A, ctrl}, {Qt::Key_C, ctrl}}, {1, 3}, "abc"},
        {"Ctrl+V", {{Qt::Key_V, ctrl}}, {22}, "abcxy"},
        {"Ctrl+Shift+A", {{Qt::Key_A, ctrl | Qt::ShiftModifier}}, {1}, "abc"},
        {"Ctrl+Z", {{Qt::Key_Z, ctrl}}, {26}, ""},
        {"Backspace", {{Qt::Key_Backspace}}, {8}, "ab"},
        {"Enter", {{Qt::Key_Return}}, {13}, "abc"},
        {"keypad Enter", {{Qt::Key_Enter, Qt::KeypadModifier}}, {13}, "abc"},
        {"Esc", {{Qt::Key_Escape}}, {27}, "abc"},
        {"Delete and cursor keys",
         {{Qt::Key_Home}, {Qt::Key_Delete}, {Qt::Key_Right}, {Qt::Key_End}, {Qt::Key_Left}},
         {},
         "bc"},
        {"Ctrl with a digit", {{Qt::Key_1, ctrl}}, {}, "abc"},
    };
    std::vector<int> codes;
    form.text1KeyAction = [&](int code) { codes.push_back(code); };
    for (const KeyCase& keyCase : cases) {
        SCOPED_TRACE(keyCase.name);
        // Each case starts from "abc" with the cursor at its end. The clipboard is reset because
        // Ctrl+X leaves "abc" on it.
        form.Text1.setText("");
        QTest::keyClicks(text1, "abc");
        QGuiApplication::clipboard()->setText("xy");
        // The codes are cleared after "abc" is typed, so only the case's own presses count.
        codes.clear();

        for (const Press& press : keyCase.presses) {
            if (press.text.isEmpty()) {
                QTest::keyClick(text1, press.key, press.modifiers);
            } else {
                QTest::sendKeyEvent(QTest::Click, text1, press.key, press.text, press.modifiers);
            }
        }

        EXPECT_EQ(codes, keyCase.codes);
        EXPECT_EQ(text1->text(), keyCase.textAfter);
        // The widget and the control must agree after every case.
        EXPECT_EQ(form.Text1.text(), keyCase.textAfter.toStdString());
    }
}

TEST_F(QtTypingTest, TabAndPastingWithTheMouseRaiseNoKeyPress) {
    QTest::keyClicks(text1, "abc");
    form.log.clear();

    QGuiApplication::clipboard()->setText("xy");
    chooseFromContextMenu(text1, QKeySequence::Paste);
    EXPECT_EQ(form.Text1.text(), "abcxy");
    QTest::keyClick(text1, Qt::Key_Tab);

    // front() is streamed only when the check fails, which means the log is not empty.
    EXPECT_TRUE(form.log.empty()) << form.log.front();
}

TEST_F(QtTypingTest, AKeyLandsOnTheTextItsHandlerLeft) {
    // The handler empties the box before the box applies the key, as a name box does when a
    // new name is started.
    form.text1KeyAction = [&](int code) {
        // Typing 'x' after "ab" gives "x" and not "abx", because the handler empties the box
        // first. Backspace on the emptied box then leaves it empty.
        if (code == 'x' || code == ui::kKeyBackspace) {
            form.Text1.setText("");
        }
    };
    QTest::keyClicks(text1, "ab");
    QTest::keyClick(text1, 'x');
    EXPECT_EQ(form.Text1.text(), "x");
    EXPECT_EQ(text1->text(), "x");

    QTest::keyClick(text1, Qt::Key_Backspace);
    EXPECT_EQ(form.Text1.text(), "");
    EXPECT_EQ(text1->text(), "");
}

TEST_F(QtTypingTest, AKeyWhoseHandlerUnloadsTheFormOrEndsTheProgramIsNotApplied) {
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"unload", [&] { host.unload(form); }},
        {"end", [&] { host.end(); }},
    };
    // Not a structured binding: clang 14 cannot capture one in the handler below.
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.first);
        const std::function<void()>& action = testCase.second;
        // The first case unloads the form, so the second case must show it again.
        if (!form.loaded()) {
            host.show(form, ui::Modality::Modeless);
        }
        // The QPointer turns null once the widget is deleted, so the checks below can see when
        // that happens.
        QPointer<QLineEdit> box = widgetOf<QLineEdit>(form.Text1);
        QTest::keyClicks(box, "ab");
        form.text1KeyAction = [&](int code) {
            if (code == 'q') {
                action();
            }
        };

        QTest::keyClick(box, 'q');

        EXPECT_FALSE(form.loaded());
        EXPECT_EQ(form.Text1.text(), "ab");
        ASSERT_FALSE(box.isNull());
        // The 'q' is never applied: the unloaded widget keeps "ab" and is hidden, and it is
        // deleted only in deleteUnloadedWindows.
        EXPECT_EQ(box->text(), "ab");
        EXPECT_FALSE(box->isVisible());
        deleteUnloadedWindows();
        EXPECT_TRUE(box.isNull());
        // The handler refers to this iteration's action, so it is cleared before the next
        // iteration sets a new one.
        form.text1KeyAction = nullptr;
    }
    // Only the second case ends the program.
    EXPECT_TRUE(host.ended());
}

TEST_F(QtTypingTest, MaskShowsItsCharacterForEachTypedOneAndCanChangeAtRunTime) {
    auto* text2 = widgetOf<QLineEdit>(form.Text2);
    QTest::keyClicks(text2, "abc");
    EXPECT_EQ(text2->displayText(), "###");
    EXPECT_EQ(form.Text2.text(), "abc");

    for (const char* mask : {"", "*", "#"}) {
        SCOPED_TRACE(mask);
        form.Text2.setPasswordChar(mask);
        // An empty mask shows the plain text; "*" shows "***".
        const QString shown = *mask == '\0' ? QString("abc") : QString(3, QLatin1Char(*mask));
        EXPECT_EQ(text2->displayText(), shown);
        QTest::keyClick(text2, 'd');
        EXPECT_EQ(text2->displayText().size(), 4);
        // Backspace removes the 'd' typed just before, so the value is back to "abc" for the next
        // mask.
        QTest::keyClick(text2, Qt::Key_Backspace);
    }
    EXPECT_EQ(form.Text2.text(), "abc");
}

TEST_F(QtTypingTest, MaximumLengthCountsCharactersNotBytes) {
    QTest::keyClicks(text1, "abcdefghijklm");
    // Text1 allows 12 characters, so the 13th letter is dropped.
    EXPECT_EQ(form.Text1.text(), "abcdefghijkl");

    form.Text1.setText("");
    type(text1, QString::fromUtf8("äöüßÄÖÜäöüßÄÖ"));
    // Each umlaut and ß takes two bytes in UTF-8, yet 12 characters are kept, so the limit counts
    // characters.
    EXPECT_EQ(form.Text1.text(), "äöüßÄÖÜäöüßÄ");

    // A box without a limit takes more than QLineEdit's own default of 32767 characters.
    const std::string longText(40000, 'a');
    form.Text2.setText(longText);
    EXPECT_EQ(widgetOf<QLineEdit>(form.Text2)->text().size(), 40000);
}

}  // namespace
}  // namespace merkbox::testing
