#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <string>
#include <vector>

#include "qt/idle_lock.h"
#include "qt_program_fixture.h"

// The lock on real widgets: what the Qt host adds to the windows' lock.

namespace merkbox::testing {
namespace {

const std::vector<Entry> kQtLockEntries{{"Bank", "DE00 1234", "4711"}};

class QtLockTest : public QtProgramTest {
  protected:
    void lock() {
        host.lock([this] { windows->lock(); });
    }

    bool locked() {
        return !windows->session.unlocked() && !merkbox().enabled() &&
               host.windowFor(windows->frage) != nullptr &&
               host.windowFor(windows->frage)->isVisible();
    }
};

// A real message box is open as the lock comes: it closes as if No were clicked, so the entry
// stays.
TEST_F(QtLockTest, AnOpenDeleteQuestionClosesAsNo) {
    startUnlocked(kQtLockEntries);
    host.setMessageBoxAnswerer(nullptr);
    const std::string before = fileBytes("Merkbox.mdb");
    QTimer::singleShot(0, [this] {
        ASSERT_NE(QApplication::activeModalWidget(), nullptr);
        lock();
    });
    QTest::mouseClick(host.widgetFor(merkbox().Command3), Qt::LeftButton);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(locked());
    EXPECT_EQ(fileBytes("Merkbox.mdb"), before);
    EXPECT_EQ(readEntries("Merkbox.mdb"), kQtLockEntries);
}

// The password change runs its own event loop; the lock closes the window and so ends it.
TEST_F(QtLockTest, ThePasswordChangeClosesAndItsLoopEnds) {
    startUnlocked(kQtLockEntries);
    QTimer::singleShot(0, [this] {
        ASSERT_TRUE(windows->change.loaded());
        lock();
    });
    QTest::mouseClick(host.widgetFor(merkbox().Command8), Qt::LeftButton);
    EXPECT_FALSE(windows->change.loaded());
    EXPECT_TRUE(locked());
    EXPECT_TRUE(host.acceptsInput(windows->frage));
}

// Only what the program put there goes; what another program copied since stays.
TEST_F(QtLockTest, TheClipboardLosesOnlyTheProgramsSecret) {
    startUnlocked(kQtLockEntries);
    QClipboard* clipboard = QApplication::clipboard();
    host.secretClipboard().put(QStringLiteral("4711"), QClipboard::Clipboard);
    lock();
    EXPECT_EQ(clipboard->text(), QString());
    windows->frage.Textpwfrage.setText(kMasterPassword);
    host.dispatch([this] { windows->frage.Command3.click(); });
    ASSERT_TRUE(merkbox().enabled());
    host.secretClipboard().put(QStringLiteral("4711"), QClipboard::Clipboard);
    clipboard->setText(QStringLiteral("fremd"));
    lock();
    EXPECT_EQ(clipboard->text(), QStringLiteral("fremd"));
}

TEST_F(QtLockTest, TheBoxesHoldNoOpenedValueAndNoUndoHistory) {
    startUnlocked(kQtLockEntries);
    auto* pin = qobject_cast<QLineEdit*>(host.widgetFor(merkbox().Text4));
    ASSERT_NE(pin, nullptr);
    ASSERT_EQ(pin->text(), QStringLiteral("4711"));
    lock();
    EXPECT_EQ(pin->text(), QString());
    EXPECT_FALSE(pin->isUndoAvailable());
    EXPECT_FALSE(host.windowFor(merkbox())->isEnabled());
}

// Input in the windows puts the lock off; without it, the lock comes after the time.
TEST(QtIdleLockTest, LocksOnlyAfterTheTimeWithoutInput) {
    QWidget window;
    window.show();
    int locks = 0;
    qt::IdleLock idle(std::chrono::milliseconds(300), [&] { ++locks; });
    for (int i = 0; i < 6; ++i) {
        QTest::qWait(100);
        QTest::keyClick(&window, Qt::Key_A);
    }
    EXPECT_EQ(locks, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return locks == 1; }, 3000));
    QTest::qWait(400);
    EXPECT_EQ(locks, 1) << "it locks once, and again only after new input";
    QTest::mouseClick(&window, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return locks == 2; }, 3000));
}

}  // namespace
}  // namespace merkbox::testing
