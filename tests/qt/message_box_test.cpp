/*
 * Checks how the Qt host shows message boxes and how it deals with failures in event handlers. A
 * parameterized test has the host open a real QMessageBox, inspects it from a zero-delay timer
 * that fires inside the box's own modal loop, then presses a button or Escape and compares the
 * answer and the box's look with a table of cases. A second test installs an answerer that records
 * each question in place of the user. A second table makes a button's click handler fail in three
 * ways, and the test checks that the host reports one run-time error, ends the program and unloads
 * the form; a failing first load must end run without entering the event loop.
 */
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "qt_host_fixture.h"
#include "sample_form.h"
#include "support/case_name.h"

namespace merkbox::testing {
namespace {

using Log = std::vector<std::string>;

// One row of the box table: the first four fields go to messageBox, press is what the timer does
// to the open box, and the rest is what the box must show and return; buttonTexts must be in
// sorted order because the test sorts the texts it reads before comparing.
struct BoxCase {
    const char* name;
    ui::Buttons buttons;
    ui::Icon icon;
    ui::DefaultButton defaultButton;
    const char* press;  // a button's text, or "Escape"
    QStringList buttonTexts;
    const char* defaultText;
    QMessageBox::Icon qtIcon;
    ui::Answer answer;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const BoxCase& c, std::ostream* out) {
    *out << c.name;
}

class QtMessageBoxTest : public QtHostTest, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(QtMessageBoxTest, ARealBoxIsTitledMerkboxWithGermanButtons) {
    const BoxCase& c = GetParam();
    // With no answerer the host shows a real box, which the timer below expects to find as the
    // active modal widget.
    host.setMessageBoxAnswerer(nullptr);
    QString title, text, defaultText;
    QStringList buttonTexts;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // The zero-delay timer only fires once messageBox has entered the box's modal loop, so the box
    // is the active modal widget; the results go into the outer locals because an ASSERT here only
    // leaves the lambda, not the test.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        // An empty text stands for a box without a default button; every case in the table expects
        // one.
        defaultText = box->defaultButton() != nullptr ? box->defaultButton()->text() : "";
        for (QAbstractButton* button : box->buttons()) {
            buttonTexts.push_back(button->text());
        }
        // Escape closes the box without clicking any button, so in the EscapeAnswersNo case the
        // answer is No even though Ja is the default.
        if (std::string(c.press) == "Escape") {
            QTest::keyClick(box, Qt::Key_Escape);
            return;
        }
        // Buttons are found by their shown German text, so press must equal one of the case's
        // buttonTexts exactly.
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() == c.press) {
                button->click();
            }
        }
    });

    // Blocks until the timer has closed the box, then returns the host's answer for the button
    // used.
    const ui::Answer answer =
        host.messageBox("Diese Daten jetzt löschen?", c.buttons, c.icon, c.defaultButton);

    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(title, "Merkbox");
    EXPECT_EQ(text, QString::fromUtf8("Diese Daten jetzt löschen?"));
    EXPECT_EQ(icon, c.qtIcon);
    // Sorted so the check does not depend on the order in which the box lists its buttons.
    buttonTexts.sort();
    EXPECT_EQ(buttonTexts, c.buttonTexts);
    EXPECT_EQ(defaultText, c.defaultText);
}

// The cases cover the single-button notice, Yes and No chosen by click with each default position,
// and Escape on a Yes/No question.
INSTANTIATE_TEST_SUITE_P(Boxes, QtMessageBoxTest,
                         ::testing::Values(BoxCase{"Notice",
                                                   ui::Buttons::Ok,
                                                   ui::Icon::Exclamation,
                                                   ui::DefaultButton::First,
                                                   "OK",
                                                   {"OK"},
                                                   "OK",
                                                   QMessageBox::Warning,
                                                   ui::Answer::Ok},
                                           BoxCase{"QuestionYes",
                                                   ui::Buttons::YesNo,
                                                   ui::Icon::Question,
                                                   ui::DefaultButton::First,
                                                   "Ja",
                                                   {"Ja", "Nein"},
                                                   "Ja",
                                                   QMessageBox::Question,
                                                   ui::Answer::Yes},
                                           BoxCase{"StopNoByDefault",
                                                   ui::Buttons::YesNo,
                                                   ui::Icon::Stop,
                                                   ui::DefaultButton::Second,
                                                   "Nein",
                                                   {"Ja", "Nein"},
                                                   "Nein",
                                                   QMessageBox::Critical,
                                                   ui::Answer::No},
                                           BoxCase{"EscapeAnswersNo",
                                                   ui::Buttons::YesNo,
                                                   ui::Icon::Question,
                                                   ui::DefaultButton::First,
                                                   "Escape",
                                                   {"Ja", "Nein"},
                                                   "Ja",
                                                   QMessageBox::Question,
                                                   ui::Answer::No}),
                         CaseName());

// With an answerer set, messageBox asks it and returns its answer; the recorded list proves it was
// asked exactly once, with the given buttons and icon.
TEST_F(QtHostTest, TheTestAnswererGetsEveryQuestionInsteadOfTheUser) {
    std::vector<std::pair<ui::Buttons, ui::Icon>> asked;
    host.setMessageBoxAnswerer([&](const std::string&, ui::Buttons buttons, ui::Icon icon) {
        asked.emplace_back(buttons, icon);
        return ui::Answer::Yes;
    });
    EXPECT_EQ(host.messageBox("Möchten Sie diese Daten jetzt speichern?", ui::Buttons::YesNo,
                              ui::Icon::Question),
              ui::Answer::Yes);
    EXPECT_EQ(
        asked,
        (std::vector<std::pair<ui::Buttons, ui::Icon>>{{ui::Buttons::YesNo, ui::Icon::Question}}));
}

// fail runs inside the click handler and either throws, a standard exception or an int, or misuses
// a control.
struct FailureCase {
    const char* name;
    std::function<void(SampleForm&)> fail;
};

void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << c.name;
}

class QtFatalFailureTest : public QtHostTest, public ::testing::WithParamInterface<FailureCase> {
  protected:
    // Built on the fixture's host, so it is unloaded through the same host the test ends.
    SampleForm form{host};
};

// No exception crosses the event loop: the click returns normally, with the program ended.
TEST_P(QtFatalFailureTest, AnUnhandledFailureInAHandlerReportsARunTimeErrorAndEnds) {
    host.show(form, ui::Modality::Modeless);
    // The second log line would only appear if the handler went on past the failure.
    form.command1Action = [&] {
        GetParam().fail(form);
        form.log.push_back("after the failure");
    };

    QTest::mouseClick(host.widgetFor(form.Command1), Qt::LeftButton);

    // Exactly the host's fixed run-time error text is shown; in the StoreLikeError case the thrown
    // text with its password never reaches a message.
    EXPECT_EQ(messages, (Log{qt::QtHost::kRunTimeErrorText}));
    EXPECT_TRUE(host.ended());
    EXPECT_FALSE(form.loaded());
    // Only the entry for the click itself remains, so the handler stopped at the failure.
    EXPECT_EQ(form.log, (Log{"Command1_Click"}));
}

INSTANTIATE_TEST_SUITE_P(
    Failures, QtFatalFailureTest,
    ::testing::Values(
        FailureCase{"StoreLikeError",
                    [](SampleForm&) { throw std::runtime_error("Kennwort geheim123 falsch"); }},
        FailureCase{"ControlMisuse", [](SampleForm& form) { form.Combo1.setText("kein Eintrag"); }},
        FailureCase{"NotAStandardException", [](SampleForm&) { throw 42; }}),
    CaseName());

// run returns 0 here after the load's failure, with the same single message; since the host has
// ended, the fixture's destructor runs the application's loop once more for later tests.
TEST_F(QtHostTest, AFailingFirstLoadEndsTheProgramWithoutEnteringTheEventLoop) {
    SampleForm form{host};
    form.loadAction = [] { throw std::runtime_error("kaputt"); };
    EXPECT_EQ(host.run(form), 0);
    EXPECT_EQ(messages, (Log{qt::QtHost::kRunTimeErrorText}));
    EXPECT_TRUE(host.ended());
}

}  // namespace
}  // namespace merkbox::testing
