/*
 * Checks that text copied from boxes holding secrets reaches the clipboard with a marking for
 * clipboard managers and is later removed. The first suite drives SecretClipboard directly: a put
 * marks the data, a timer clears it, a later copy by someone else survives, and destroying the
 * object empties what it put there. QtClipboardTest starts the program unlocked with one entry,
 * reveals the values by ticking the check box and typing the master password, and records for each
 * clipboard change whether it was marked. Copy cases pick the box to copy from and what to do
 * before copying.
 */
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "qt/secret_clipboard.h"
#include "qt/secret_line_edit.h"
#include "qt_program_fixture.h"
#include "support/case_name.h"

// What is copied from a box that holds a secret is kept from clipboard managers and does not
// stay on the clipboard.

namespace merkbox::testing {
namespace {

using namespace std::chrono_literals;
using qt::SecretClipboard;

QClipboard* clipboard() {
    return QGuiApplication::clipboard();
}

// Both the text and the marking must match, so a plain copy of the same text fails.
bool clipboardHoldsMarkedSecret(const QString& text) {
    return clipboard()->text() == text && SecretClipboard::isMarkedSecret(clipboard()->mimeData());
}

class SecretClipboardTest : public ::testing::Test {
  protected:
    // Known plain text first, so an empty clipboard afterwards shows that something cleared it.
    void SetUp() override { clipboard()->setText("vorher"); }
};

TEST_F(SecretClipboardTest, ASecretIsMarkedForClipboardManagersAndGoesInTime) {
    // A 50 ms clearing keeps the test short; qWaitFor keeps the event loop turning so the timer
    // can fire.
    SecretClipboard secrets(50ms);
    secrets.put("4711", QClipboard::Clipboard);
    const QMimeData* data = clipboard()->mimeData();
    EXPECT_EQ(data->text(), "4711");
    // The test demands the KDE clipboard-manager hint with the value "secret" alongside the text.
    EXPECT_EQ(data->data("x-kde-passwordManagerHint"), "secret");
    EXPECT_TRUE(QTest::qWaitFor([] { return clipboard()->text().isEmpty(); }));
}

TEST_F(SecretClipboardTest, WhatWasCopiedSinceStays) {
    SecretClipboard secrets(50ms);
    secrets.put("4711", QClipboard::Clipboard);
    // Another copy replaces the secret before the timer fires; neither the timer nor the explicit
    // clear below may remove this newer text.
    clipboard()->setText("anders");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !secrets.waitingToClear(); }));
    EXPECT_EQ(clipboard()->text(), "anders");
    secrets.clear();
    EXPECT_EQ(clipboard()->text(), "anders");
}

TEST_F(SecretClipboardTest, ASecretGoesWithTheClipboardThatPutItThere) {
    // in_place builds the object with its default clearing time, and reset() runs its destructor,
    // which must empty the clipboard without waiting for the timer.
    std::optional<SecretClipboard> secrets(std::in_place);
    secrets->put("4711", QClipboard::Clipboard);
    ASSERT_TRUE(clipboardHoldsMarkedSecret("4711"));
    secrets.reset();
    EXPECT_EQ(clipboard()->text(), "");
}

// The program's boxes, revealed, with real keys on the real clipboard.
class QtClipboardTest : public QtProgramTest {
  public:
    using QtProgramTest::merkbox;

    void SetUp() override {
        startUnlocked({{"Bank", "DE44 5001", "4711"}});
        ASSERT_FALSE(HasFatalFailure());
        // Set before the connection below, so this plain change is not recorded.
        clipboard()->setText("nichts");
        // Whether the clipboard was marked each time it changed: a secret must never be there
        // unmarked, not even for a moment.
        QObject::connect(clipboard(), &QClipboard::dataChanged, &watch, [this] {
            // watch is the connection's context object, so the lambda is dropped together with the
            // fixture and never runs on a destroyed test.
            changesMarked.push_back(SecretClipboard::isMarkedSecret(clipboard()->mimeData()));
        });
    }

    // An empty record would mean no copy reached the clipboard; a single false entry means a
    // secret was there unmarked for a moment.
    void expectEveryChangeMarked() {
        EXPECT_FALSE(changesMarked.empty());
        EXPECT_EQ(std::count(changesMarked.begin(), changesMarked.end(), false), 0);
    }

    void click(const ui::Control& control) {
        QTest::mouseClick(host.widgetFor(control), Qt::LeftButton);
    }

    // Ticking Check1 opens Frame1, which asks for the password in Text7; the assertion fails the
    // test if the password was not accepted.
    void reveal() {
        click(merkbox().Check1);
        QWidget* entry = host.widgetFor(merkbox().Text7);
        type(entry, kMasterPassword);
        QTest::keyClick(entry, Qt::Key_Return);
        ASSERT_FALSE(merkbox().Frame1.visible());
    }

    // The focus is set first so that shortcuts such as Ctrl+A go to this box.
    void pressInto(const ui::Control& box, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QWidget* widget = host.widgetFor(box);
        widget->setFocus();
        QTest::keyClick(widget, key, modifiers);
    }

    void copy(const ui::Control& box) {
        pressInto(box, Qt::Key_A, Qt::ControlModifier);
        pressInto(box, Qt::Key_C, Qt::ControlModifier);
    }

    QObject watch;
    std::vector<bool> changesMarked;
};

// box picks the text box from the running fixture; prepare runs after the reveal.
struct CopyCase {
    std::string name;
    std::function<const ui::TextBox&(QtClipboardTest&)> box;
    std::function<void(QtClipboardTest&)> prepare;
};

// Lets googletest print the case by its name.
void PrintTo(const CopyCase& copyCase, std::ostream* out) {
    *out << copyCase.name;
}

// Two boxes of the display row, and the account number and PIN boxes of the edit row, which
// Command5 opens first.
const std::vector<CopyCase> kCopyCases = {
    {"AccountNumberShown",
     [](QtClipboardTest& t) -> const ui::TextBox& { return t.merkbox().Text5; },
     [](QtClipboardTest&) {}},
    {"PinShown", [](QtClipboardTest& t) -> const ui::TextBox& { return t.merkbox().Text4; },
     [](QtClipboardTest&) {}},
    {"AccountNumberBeingChanged",
     [](QtClipboardTest& t) -> const ui::TextBox& { return t.merkbox().Text2; },
     [](QtClipboardTest& t) { t.click(t.merkbox().Command5); }},
    {"PinBeingChanged", [](QtClipboardTest& t) -> const ui::TextBox& { return t.merkbox().Text3; },
     [](QtClipboardTest& t) { t.click(t.merkbox().Command5); }},
};

class QtSecretCopyTest : public QtClipboardTest, public ::testing::WithParamInterface<CopyCase> {
  protected:
    // Order matters: the base starts the program and installs the watcher, then the values are
    // revealed, then the case prepares its box.
    void SetUp() override {
        QtClipboardTest::SetUp();
        reveal();
        GetParam().prepare(*this);
    }

    const ui::TextBox& box() { return GetParam().box(*this); }
};

TEST_P(QtSecretCopyTest, CopyingARevealedValueMarksIt) {
    // The expected value is read from the control, not from the clipboard it is compared against.
    const QString value = QString::fromStdString(box().text());
    copy(box());
    EXPECT_TRUE(clipboardHoldsMarkedSecret(value));
    expectEveryChangeMarked();
}

TEST_P(QtSecretCopyTest, TheContextMenuCopiesAsTheKeysDo) {
    const QString value = QString::fromStdString(box().text());
    pressInto(box(), Qt::Key_A, Qt::ControlModifier);
    // Ctrl+A first, since the menu's copy acts on the selection.
    chooseFromContextMenu(host.widgetFor(box()), QKeySequence::Copy);
    EXPECT_TRUE(clipboardHoldsMarkedSecret(value));
    expectEveryChangeMarked();
}

TEST_P(QtSecretCopyTest, TheValueCannotBeDraggedOut) {
    // With dragging off, a selection cannot be dropped into another program past the marked
    // clipboard.
    EXPECT_FALSE(qobject_cast<QLineEdit*>(host.widgetFor(box()))->dragEnabled());
}

INSTANTIATE_TEST_SUITE_P(Boxes, QtSecretCopyTest, ::testing::ValuesIn(kCopyCases), CaseName{});

// Command5 opens the edit row; Text3 holds the PIN "4711" of the one entry.
TEST_F(QtClipboardTest, CuttingFromAnEditBoxMarksTheValueAndEmptiesTheBox) {
    reveal();
    click(merkbox().Command5);
    pressInto(merkbox().Text3, Qt::Key_A, Qt::ControlModifier);
    pressInto(merkbox().Text3, Qt::Key_X, Qt::ControlModifier);
    EXPECT_TRUE(clipboardHoldsMarkedSecret("4711"));
    expectEveryChangeMarked();
    EXPECT_EQ(merkbox().Text3.text(), "");
}

// Without a reveal Text5 is masked, so the copy must leave "nichts" in place; the name box Text6
// copies "Bank" unmarked.
TEST_F(QtClipboardTest, AMaskedValueIsNotCopiedAndANameIsCopiedPlainly) {
    copy(merkbox().Text5);
    EXPECT_EQ(clipboard()->text(), "nichts");
    copy(merkbox().Text6);
    EXPECT_EQ(clipboard()->text(), "Bank");
    EXPECT_FALSE(SecretClipboard::isMarkedSecret(clipboard()->mimeData()));
}

// 50 ms for the first copy; with the default restored, the second copy must still be there when
// Command1 ends the program, and ending must empty it.
TEST_F(QtClipboardTest, ACopiedValueGoesAfterItsTimeAndWhenTheProgramEnds) {
    reveal();
    host.secretClipboard().setClearing(50ms);
    copy(merkbox().Text4);
    ASSERT_TRUE(clipboardHoldsMarkedSecret("4711"));
    EXPECT_TRUE(QTest::qWaitFor([] { return clipboard()->text().isEmpty(); }));

    host.secretClipboard().setClearing(SecretClipboard::kDefaultClearing);
    copy(merkbox().Text5);
    ASSERT_TRUE(clipboardHoldsMarkedSecret("DE44 5001"));
    click(merkbox().Command1);
    EXPECT_TRUE(host.ended());
    EXPECT_EQ(clipboard()->text(), "");
}

// Assistive technology copies through the program's own clipboard, as Debian's AT-SPI bridge
// does for its copy action: a revealed value copied so is marked and goes in time like one
// copied with the keys; other text stays as it was put there.
TEST_F(QtClipboardTest, ACopyByAssistiveTechnologyIsASecretToo) {
    reveal();
    host.secretClipboard().setClearing(50ms);
    // Text put through the program's own clipboard: "DE44" is part of the revealed account number
    // and must be marked, while "Bank" below stays unmarked.
    clipboard()->setText("DE44");
    EXPECT_TRUE(clipboardHoldsMarkedSecret("DE44"));
    EXPECT_TRUE(QTest::qWaitFor([] { return clipboard()->text().isEmpty(); }));
    clipboard()->setText("Bank");
    EXPECT_FALSE(SecretClipboard::isMarkedSecret(clipboard()->mimeData()));
    EXPECT_EQ(clipboard()->text(), "Bank");
    host.secretClipboard().setClearing(SecretClipboard::kDefaultClearing);
}

// The windows for the master password show it in plain text on request; copied then, it is a
// secret too.
TEST_F(QtClipboardTest, APasswordShownInPlainTextIsCopiedAsASecret) {
    QString copiedInChange;
    // A zero timer runs this body from the event loop while click(Command8) has not yet returned,
    // so the clicks reach the change window; Command1 closes it and lets that click return.
    QTimer::singleShot(0, [&] {
        password::pwform& change = windows->change;
        QWidget* entry = host.widgetFor(change.Text7);
        type(entry, kMasterPassword);
        QTest::keyClick(entry, Qt::Key_Return);
        click(change.Check1);
        copy(change.Text1);
        // Only a marked copy is kept, so an unmarked one leaves copiedInChange empty and fails the
        // check below.
        if (SecretClipboard::isMarkedSecret(clipboard()->mimeData())) {
            copiedInChange = clipboard()->text();
        }
        click(change.Command1);
    });
    click(merkbox().Command8);
    EXPECT_EQ(copiedInChange, kMasterPassword);
}

TEST_F(QtProgramTest, TheFirstPasswordShownInPlainTextIsCopiedAsASecret) {
    start();
    ASSERT_TRUE(QTest::qWaitForWindowActive(host.windowFor(windows->startform)));
    password::pwstartform& first = windows->startform;
    QWidget* box = host.widgetFor(first.Text2);
    box->setFocus();
    type(box, "Anfang");
    // Check1 shows the first password in plain text; the focus is set back because the click moved
    // it.
    QTest::mouseClick(host.widgetFor(first.Check1), Qt::LeftButton);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(clipboardHoldsMarkedSecret("Anfang"));
}

// Every box masked by design holds a secret, and no other box does.
TEST_F(QtProgramTest, EveryMaskedBoxHoldsASecretAndCopiesThroughTheSecretClipboard) {
    // A box is expected to be secret exactly when it has a password character, and only secret
    // boxes get a SecretLineEdit widget.
    showEveryWindow();
    for (ui::Form* form : everyWindow()) {
        for (ui::Control* control : form->controls()) {
            if (control->kind() != ui::ControlKind::TextBox) {
                continue;
            }
            SCOPED_TRACE(form->name() + "." + control->name());
            const auto& box = static_cast<ui::TextBox&>(*control);
            EXPECT_EQ(box.secret, !box.passwordChar().empty());
            EXPECT_EQ(dynamic_cast<qt::SecretLineEdit*>(host.widgetFor(box)) != nullptr,
                      box.secret);
        }
    }
}

}  // namespace
}  // namespace merkbox::testing
