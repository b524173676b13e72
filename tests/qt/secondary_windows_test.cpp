#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <string>

#include "qt_program_fixture.h"

namespace merkbox::testing {
namespace {

class QtSecondaryWindowsTest : public QtProgramTest {
  protected:
    void SetUp() override {
        writeStore("Merkbox.mdb", {{"Bank", "1", "2"}});
        start();
        QWidget* box = host.widgetFor(windows->frage.Textpwfrage);
        type(box, kMasterPassword);
        QTest::keyClick(box, Qt::Key_Return);
        ASSERT_TRUE(host.windowFor(merkbox())->isEnabled());
    }

    void click(const ui::Control& control) {
        QTest::mouseClick(host.widgetFor(control), Qt::LeftButton);
    }
};

TEST_F(QtSecondaryWindowsTest, PasswordChangeHoldsTheMainWindowUntilItIsClosed) {
    bool mainTookInput = true;
    bool insideModal = false;
    QTimer::singleShot(0, [&] {
        insideModal = windows->change.loaded();
        mainTookInput = merkbox().acceptsInput();
        // A click on the main window's new-entry button does nothing meanwhile.
        click(merkbox().Command4);
        click(windows->change.Command1);
    });
    click(merkbox().Command8);
    // The click returned only once the window was closed.
    EXPECT_TRUE(insideModal);
    EXPECT_FALSE(mainTookInput);
    EXPECT_FALSE(windows->change.loaded());
    EXPECT_EQ(merkbox().modus, FormMerkbox::kViewing);
    EXPECT_TRUE(merkbox().acceptsInput());
}

TEST_F(QtSecondaryWindowsTest, InformationWindowLeavesTheMainWindowUsableAndStaysOne) {
    click(merkbox().Command7);
    QWidget* information = host.windowFor(windows->information);
    ASSERT_NE(information, nullptr);
    EXPECT_TRUE(merkbox().acceptsInput());
    click(merkbox().Command7);
    EXPECT_EQ(host.windowFor(windows->information), information);
    EXPECT_EQ(information->windowTitle(), "Merkbox");
    click(merkbox().Command4);
    EXPECT_EQ(merkbox().modus, FormMerkbox::kNewEntry);
}

// The password frame must hide the masked boxes completely while it is up, not just lie over
// them: what shows where the PIN box is must be the frame's own background.
TEST_F(QtSecondaryWindowsTest, RevealFrameHidesTheBoxesBehindIt) {
    click(merkbox().Check1);
    ASSERT_TRUE(merkbox().Frame1.visible());
    QWidget* window = host.windowFor(merkbox());
    QWidget* pin = host.widgetFor(merkbox().Text4);
    const QImage picture = window->grab().toImage();
    const QPoint spot = (pin->geometry().topLeft() + QPoint(3, 3)) * picture.devicePixelRatio();
    EXPECT_NE(picture.pixelColor(spot), pin->palette().color(QPalette::Base));
    // The box keeps its value; its widget holds none while the frame is up.
    EXPECT_EQ(merkbox().Text4.text(), "2");
    EXPECT_EQ(widgetOf<QLineEdit>(merkbox().Text4)->text(), "");
}

}  // namespace
}  // namespace merkbox::testing
