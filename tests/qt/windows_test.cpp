#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <string>
#include <vector>

#include "qt_host_fixture.h"
#include "sample_form.h"
#include "ui/control_error.h"

namespace merkbox::testing {
namespace {

using Log = std::vector<std::string>;

class QtWindowsTest : public QtHostTest {
  protected:
    void click(const ui::Control& control) {
        QTest::mouseClick(host.widgetFor(control), Qt::LeftButton);
    }

    SampleForm first{host, "Erstes"};
    SampleForm second{host, "Zweites"};
};

TEST_F(QtWindowsTest, FormActivateRunsEachTimeAnotherFormBecomesActive) {
    showActive(first);
    showActive(second);
    // Showing a shown form again brings it to the front.
    showActive(first);
    showActive(second);
    host.unload(second);
    EXPECT_TRUE(QTest::qWaitForWindowActive(host.windowFor(first)));

    EXPECT_EQ(first.log, (Log{"Form_Activate", "Form_Activate", "Form_Activate"}));
    EXPECT_EQ(second.log, (Log{"Form_Activate", "Form_Activate"}));
}

TEST_F(QtWindowsTest, WindowsStartCentredOnTheScreenOrOverTheirOwner) {
    showActive(first);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The first window's frame is unknown until it shows, so its centre may be off by that much.
    EXPECT_LE((host.windowFor(first)->frameGeometry().center() - screen.center()).manhattanLength(),
              4);

    host.windowFor(first)->move(20, 30);
    second.startAt = ui::StartPosition::CenterOwner;
    showActive(second);
    EXPECT_LE((host.windowFor(second)->frameGeometry().center() -
               host.windowFor(first)->frameGeometry().center())
                  .manhattanLength(),
              2);
}

TEST_F(QtWindowsTest, ADisabledFormTakesNoInputWhileAModelessOneDoes) {
    host.show(first, ui::Modality::Modeless);
    host.show(second, ui::Modality::Modeless);
    first.setEnabled(false);

    click(first.Command9);
    click(second.Command9);
    EXPECT_TRUE(first.log.empty());
    EXPECT_EQ(second.log.back(), "Command9_Click");

    first.setEnabled(true);
    click(first.Command9);
    EXPECT_EQ(first.log.back(), "Command9_Click");
}

TEST_F(QtWindowsTest, AFormShownDisabledStaysBehindTheWindowThatTakesInput) {
    // As at start-up: the main window's load opens the password prompt and leaves itself
    // disabled until the prompt enables it.
    first.loadAction = [&] {
        first.setEnabled(false);
        host.show(second, ui::Modality::Modeless);
    };
    host.show(first, ui::Modality::Modeless);
    ASSERT_TRUE(QTest::qWaitForWindowActive(host.windowFor(second)));

    EXPECT_EQ(QApplication::activeWindow(), host.windowFor(second));
    EXPECT_TRUE(first.log.empty());
    EXPECT_EQ(second.log, (Log{"Form_Activate"}));
}

TEST_F(QtWindowsTest, AModalFormBlocksTheShowUntilItIsUnloaded) {
    showActive(first);
    Log events;
    second.command1Action = [&] {
        events.push_back("unload");
        host.unload(second);
    };
    QTimer::singleShot(0, [&] {
        events.push_back("modal shown");
        EXPECT_TRUE(host.windowFor(second)->isModal());
        EXPECT_FALSE(first.acceptsInput());
        EXPECT_TRUE(second.acceptsInput());
        // Nothing behind the modal form answers: neither a click nor a close request.
        first.Command9.click();
        host.windowFor(first)->close();
        click(second.Command1);
    });

    host.show(second, ui::Modality::Modal);
    events.push_back("show returned");

    EXPECT_EQ(events, (Log{"modal shown", "unload", "show returned"}));
    EXPECT_EQ(first.log, (Log{"Form_Activate"}));
    EXPECT_TRUE(first.loaded());
    EXPECT_TRUE(first.acceptsInput());
    EXPECT_EQ(host.windowFor(second), nullptr);
}

TEST_F(QtWindowsTest, EndingTheProgramInsideAModalFormLeavesEveryLoopAndRunsNoFurtherHandler) {
    showActive(first);
    QPointer<QWidget> firstButton = host.widgetFor(first.Command9);
    second.command1Action = [&] { host.end(); };
    QTimer::singleShot(0, [&] { click(second.Command1); });

    EXPECT_THROW(host.show(second, ui::Modality::Modal), ui::ProgramEnded);

    EXPECT_TRUE(host.ended());
    EXPECT_FALSE(first.loaded());
    EXPECT_FALSE(second.loaded());
    EXPECT_EQ(host.windowFor(first), nullptr);
    ASSERT_FALSE(firstButton.isNull());
    EXPECT_FALSE(firstButton->isVisible());
    QTest::mouseClick(firstButton, Qt::LeftButton);
    bool ran = false;
    host.dispatch([&] { ran = true; });
    EXPECT_FALSE(ran);
    EXPECT_EQ(first.log, (Log{"Form_Activate"}));
    EXPECT_THROW(host.show(first, ui::Modality::Modeless), ui::ProgramEnded);
}

TEST_F(QtWindowsTest, ACloseRequestLeavesTheDecisionToTheForm) {
    host.show(first, ui::Modality::Modeless);
    host.show(second, ui::Modality::Modeless);

    host.windowFor(first)->close();
    EXPECT_EQ(first.log, (Log{"Form_QueryUnload"}));
    EXPECT_FALSE(first.loaded());
    EXPECT_EQ(host.windowFor(first), nullptr);

    second.queryUnloadAction = [&] { host.end(); };
    QPointer<QWidget> secondButton = host.widgetFor(second.Command9);
    host.windowFor(second)->close();
    EXPECT_TRUE(host.ended());
    QTest::mouseClick(secondButton, Qt::LeftButton);
    EXPECT_EQ(second.log, (Log{"Form_QueryUnload"}));
}

TEST_F(QtWindowsTest, AFormUnloadedInItsOwnHandlerIsDeletedOnlyAfterTheHandler) {
    showActive(first);
    QPointer<QWidget> window = host.windowFor(first);
    // The handler waits in a modal form whose own handler unloads the first form; the modal
    // form's event loop then runs every deletion Qt has pending before it ends.
    first.command1Action = [&] {
        QTimer::singleShot(0, [&] {
            click(second.Command1);
            deleteUnloadedWindows();
            EXPECT_FALSE(window.isNull());
            host.unload(second);
        });
        host.show(second, ui::Modality::Modal);
        EXPECT_FALSE(window.isNull());
        first.Label1.setCaption("danach");
        first.log.push_back("handler done");
    };
    second.command1Action = [&] { host.unload(first); };

    click(first.Command1);
    EXPECT_EQ(first.log, (Log{"Form_Activate", "Command1_Click", "handler done"}));
    EXPECT_FALSE(first.loaded());
    deleteUnloadedWindows();
    EXPECT_TRUE(window.isNull());

    // Shown again, the form gets a fresh window in its design state.
    host.show(first, ui::Modality::Modeless);
    ASSERT_NE(host.windowFor(first), nullptr);
    EXPECT_EQ(first.Label1.caption(), "Name:");
}

TEST_F(QtWindowsTest, RunReturnsOnceTheLastWindowIsUnloaded) {
    QTimer::singleShot(0, [&] { host.windowFor(first)->close(); });
    EXPECT_EQ(host.run(first), 0);
    EXPECT_FALSE(first.loaded());
    EXPECT_FALSE(host.ended());
}

}  // namespace
}  // namespace merkbox::testing
