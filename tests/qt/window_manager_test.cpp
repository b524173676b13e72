#include <xcb/xcb.h>

#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "qt_program_fixture.h"
#include "real_display.h"
#include "support/store_fixture.h"
#include "weston_scene.h"

// The password windows on a real desktop, clicked and typed at with real input events: under an
// X11 window manager (openbox) and under a Wayland compositor (weston). The window that takes the
// input must have the keyboard as it appears, and a click on the disabled main window must not
// bury it. Runs only where MERKBOX_TEST_OPENBOX or MERKBOX_TEST_WESTON is set (CI runs openbox on
// Xvfb, and weston through tests/qt/under_weston.sh); elsewhere it would take over the desktop
// that the tests run on.

namespace merkbox::testing {
namespace {

void keepEventsFlowing(std::chrono::milliseconds time) {
    QTest::qWait(static_cast<int>(time.count()));
}

// What the tests read of the desktop: where a window lies on the X screen that the input goes
// to, which window lies above which, and the title the desktop shows.
class Desktop {
  public:
    virtual ~Desktop() = default;
    virtual std::optional<QRect> frameOnScreen(QWidget& window) = 0;
    virtual bool above(QWidget& upper, QWidget& lower) = 0;
    virtual std::optional<std::string> title(QWidget& window) = 0;
    // Whether the desktop was told to keep `upper` above `lower`, where it can be read.
    virtual void expectTransientFor(QWidget& upper, QWidget& lower) = 0;

    // A point of the window's contents on the screen.
    std::optional<QPoint> onScreen(QWidget& window, QPoint inside) {
        const std::optional<QRect> frame = frameOnScreen(window);
        if (!frame) {
            return std::nullopt;
        }
        const QPoint contentOffset = window.geometry().topLeft() - window.frameGeometry().topLeft();
        return frame->topLeft() + contentOffset + inside;
    }
};

// openbox on the X server: Qt knows where its windows are, the window manager lists the order.
class X11Desktop final : public Desktop {
  public:
    explicit X11Desktop(RealDisplay& display) : display_(display) {}

    std::optional<QRect> frameOnScreen(QWidget& window) override { return window.frameGeometry(); }

    bool above(QWidget& upper, QWidget& lower) override {
        const std::vector<xcb_window_t> order = display_.stacking();
        const auto upperAt = std::find(order.begin(), order.end(), upper.winId());
        const auto lowerAt = std::find(order.begin(), order.end(), lower.winId());
        return upperAt != order.end() && lowerAt != order.end() && upperAt > lowerAt;
    }

    std::optional<std::string> title(QWidget& window) override {
        return display_.title(static_cast<xcb_window_t>(window.winId()));
    }

    void expectTransientFor(QWidget& upper, QWidget& lower) override {
        EXPECT_EQ(display_.transientFor(static_cast<xcb_window_t>(upper.winId())),
                  static_cast<xcb_window_t>(lower.winId()));
    }

  private:
    RealDisplay& display_;
};

// weston: only the compositor knows where windows are and in which order; its debug protocol
// tells. Its output is a window on the X server, whose place on the X screen is added.
class WestonDesktop final : public Desktop {
  public:
    explicit WestonDesktop(QPoint outputOnScreen) : output_(outputOnScreen) {}

    std::optional<QRect> frameOnScreen(QWidget& window) override {
        const std::optional<WestonWindow> found = find(window);
        if (!found) {
            return std::nullopt;
        }
        return found->area.translated(output_);
    }

    bool above(QWidget& upper, QWidget& lower) override {
        const std::vector<WestonWindow> scene = westonWindows();
        const auto upperAt = indexOf(scene, upper);
        const auto lowerAt = indexOf(scene, lower);
        return upperAt && lowerAt && *upperAt < *lowerAt;
    }

    std::optional<std::string> title(QWidget& window) override {
        const std::optional<WestonWindow> found = find(window);
        if (!found) {
            return std::nullopt;
        }
        return found->title.value_or(QString()).toStdString();
    }

    // A transient parent leaves no trace in weston's scene: what it does shows in the order.
    void expectTransientFor(QWidget& /*upper*/, QWidget& /*lower*/) override {}

  private:
    // Our windows are told apart by their size: each has one of its own, decorations included.
    static std::optional<std::size_t> indexOf(const std::vector<WestonWindow>& scene,
                                              QWidget& window) {
        std::optional<std::size_t> found;
        for (std::size_t index = 0; index < scene.size(); ++index) {
            if (scene[index].pid == QApplication::applicationPid() &&
                scene[index].area.size() == window.frameGeometry().size()) {
                if (found) {
                    ADD_FAILURE() << "two windows of the same size in weston's scene";
                    return std::nullopt;
                }
                found = index;
            }
        }
        return found;
    }

    static std::optional<WestonWindow> find(QWidget& window) {
        const std::vector<WestonWindow> scene = westonWindows();
        const std::optional<std::size_t> index = indexOf(scene, window);
        if (!index) {
            return std::nullopt;
        }
        return scene[*index];
    }

    QPoint output_;
};

// Keys typed by someone who does not wait for the program: from a thread of their own, so they
// also arrive while the program waits in a message box's loop.
class Typist {
  public:
    explicit Typist(std::function<void(RealDisplay&)> script)
        : thread_([script = std::move(script)] {
              RealDisplay hands(
                  [](std::chrono::milliseconds time) { std::this_thread::sleep_for(time); });
              script(hands);
          }) {}
    Typist(const Typist&) = delete;
    Typist& operator=(const Typist&) = delete;
    ~Typist() { thread_.join(); }

  private:
    std::thread thread_;
};

class QtWindowManagerTest : public QtProgramTest {
  protected:
    static bool onWayland() { return QGuiApplication::platformName().startsWith("wayland"); }

    // One window manager for the whole suite: the one it replaced would leave its mark on the
    // root window behind. weston is started around the test program, before Qt connects to it.
    static void SetUpTestSuite() {
        if (qEnvironmentVariableIsEmpty("MERKBOX_TEST_OPENBOX")) {
            return;
        }
        RealDisplay display(&keepEventsFlowing);
        if (!display.connected() || display.hasWindowManager()) {
            return;
        }
        windowManager_ = new QProcess;
        windowManager_->start("openbox", {"--sm-disable"});
        windowManager_->waitForStarted(10000);
        for (int waited = 0; waited < 10000 && !display.hasWindowManager(); waited += 50) {
            QTest::qWait(50);
        }
        // openbox announces itself before it has finished starting; a window mapped in that
        // moment may go without the focus.
        QTest::qWait(1000);
    }

    static void TearDownTestSuite() {
        if (windowManager_ != nullptr) {
            windowManager_->terminate();
            windowManager_->waitForFinished(10000);
            delete windowManager_;
            windowManager_ = nullptr;
        }
    }

    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("MERKBOX_TEST_WESTON") &&
            qEnvironmentVariableIsEmpty("MERKBOX_TEST_OPENBOX")) {
            GTEST_SKIP() << "set MERKBOX_TEST_OPENBOX on a display of its own (xvfb-run), or run "
                            "through tests/qt/under_weston.sh";
        }
        ASSERT_TRUE(display_.connected());
        if (!qEnvironmentVariableIsEmpty("MERKBOX_TEST_WESTON")) {
            ASSERT_TRUE(onWayland()) << "not a client of weston";
            const std::vector<QRect> outputs = display_.topLevelAreas();
            ASSERT_EQ(outputs.size(), 1U) << "weston's output window is not alone on the display";
            desktop_ = std::make_unique<WestonDesktop>(outputs.front().topLeft());
            display_.keysFollowPointer();
            display_.move(outputs.front().center());
            return;
        }
        ASSERT_NE(windowManager_, nullptr) << "the display has a window manager already";
        ASSERT_EQ(windowManager_->state(), QProcess::Running) << "openbox does not start";
        ASSERT_TRUE(display_.hasWindowManager()) << "openbox does not take the display";
        desktop_ = std::make_unique<X11Desktop>(display_);
    }

    // The password window takes the keyboard as it appears and lies above the main window, with
    // no title. After a click on the part of the main window that it leaves free it is still
    // above, and its box gets the keys.
    void expectStaysInFront(const ui::Form& passwordWindow, const ui::TextBox& box) {
        SCOPED_TRACE(passwordWindow.name());
        QWidget* front = host.windowFor(passwordWindow);
        QWidget* main = host.windowFor(merkbox());
        ASSERT_NE(front, nullptr);
        ASSERT_NE(main, nullptr);
        ASSERT_TRUE(waitUntilActive(*front, 10000)) << "no keyboard at the start";
        ASSERT_TRUE(waitUntilAbove(*front, *main)) << "not above the main window at the start";
        desktop_->expectTransientFor(*front, *main);
        const std::optional<std::string> title = desktop_->title(*front);
        ASSERT_TRUE(title);
        EXPECT_EQ(QString::fromStdString(*title).trimmed(), "") << "a title: " << *title;
        const std::optional<QPoint> free = freePointOf(*main, *front);
        ASSERT_TRUE(free) << "the password window covers every corner of the main window";

        display_.click(*free);
        QTest::qWait(300);

        EXPECT_TRUE(front->isVisible());
        EXPECT_TRUE(waitUntilAbove(*front, *main)) << "the click buried the password window";
        if (!onWayland()) {
            EXPECT_TRUE(display_.mapped(static_cast<xcb_window_t>(front->winId())));
        } else {
            // weston gives the keyboard to the window clicked, and a Wayland program cannot take
            // it back; the person clicks the password window, which lies on top.
            display_.click(*desktop_->onScreen(*front, QPoint(4, 4)));
            ASSERT_TRUE(waitUntilActive(*front));
        }
        display_.type("abc1");
        QTest::qWait(200);
        EXPECT_EQ(box.text(), "abc1");
    }

    // A corner of the main window, on the screen and not under the other window.
    std::optional<QPoint> freePointOf(QWidget& main, QWidget& other) {
        const std::optional<QRect> otherFrame = desktop_->frameOnScreen(other);
        if (!otherFrame) {
            return std::nullopt;
        }
        const QRect screen(QPoint(0, 0), QSize(1280, 1024));
        for (const QPoint corner :
             {QPoint(4, main.height() - 5), QPoint(main.width() - 5, main.height() - 5),
              QPoint(4, 4), QPoint(main.width() - 5, 4)}) {
            const std::optional<QPoint> point = desktop_->onScreen(main, corner);
            if (point && screen.contains(*point) && !otherFrame->contains(*point)) {
                return point;
            }
        }
        return std::nullopt;
    }

    // The stacking order settles a moment after the desktop has seen the click.
    bool waitUntilAbove(QWidget& upper, QWidget& lower) {
        for (int waited = 0; waited <= 2000; waited += 50) {
            if (desktop_->above(upper, lower)) {
                return true;
            }
            QTest::qWait(50);
        }
        return false;
    }

    // Whether the window has the keyboard. Qt's Wayland platform says it cannot activate windows,
    // so QTest's own wait would only wait until the window is on screen.
    static bool waitUntilActive(QWidget& window, int milliseconds = 5000) {
        return waitFor([&] { return window.isActiveWindow(); }, milliseconds);
    }

    static QWidget* shownMessage() {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (qobject_cast<QMessageBox*>(window) != nullptr && window->isVisible()) {
                return window;
            }
        }
        return nullptr;
    }

    // Runs the event loop until the condition holds or the time is over.
    static bool waitFor(const std::function<bool()>& condition, int milliseconds = 20000) {
        for (int waited = 0; waited <= milliseconds; waited += 50) {
            if (condition()) {
                return true;
            }
            QTest::qWait(50);
        }
        return condition();
    }

    static inline QProcess* windowManager_ = nullptr;
    RealDisplay display_{&keepEventsFlowing};
    std::unique_ptr<Desktop> desktop_;
};

TEST_F(QtWindowManagerTest, FirstStartWindowStaysInFrontOfTheMainWindow) {
    start();
    expectStaysInFront(windows->startform, windows->startform.Text1);
}

// Someone who starts Merkbox for the first time types the new password twice and presses Enter
// on each question, without touching the mouse: the password is stored.
TEST_F(QtWindowManagerTest, FirstPasswordIsStoredWithTheKeyboardAlone) {
    host.setMessageBoxAnswerer(nullptr);
    start();
    QWidget* main = host.windowFor(merkbox());
    {
        const Typist typist([](RealDisplay& hands) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            hands.type("Geheim7");
            hands.pressReturn();
            hands.type("Geheim7");
            hands.pressReturn();
            // "Dieses Passwort jetzt speichern?", then the word that it was stored.
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            hands.pressReturn();
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            hands.pressReturn();
        });
        EXPECT_TRUE(waitFor([&] { return !windows->startform.loaded(); }))
            << "the first-start window is still open";
    }
    EXPECT_TRUE(passwordOpens("Merkbox.mdb", "Geheim7"));
    EXPECT_TRUE(waitUntilActive(*main));
}

TEST_F(QtWindowManagerTest, PasswordPromptStaysInFrontOfTheMainWindow) {
    writeStore("Merkbox.mdb", {{"Bank", "1", "2"}});
    start();
    expectStaysInFront(windows->frage, windows->frage.Textpwfrage);

    // The right password typed there unlocks, and the main window takes the keys then.
    windows->frage.Textpwfrage.setText("");
    display_.type(kMasterPassword);
    display_.pressReturn();
    QWidget* main = host.windowFor(merkbox());
    ASSERT_TRUE(waitUntilActive(*main));
    EXPECT_FALSE(windows->frage.loaded());
    // A Wayland desktop gives the window the keyboard first, then Qt gives a box the focus.
    EXPECT_TRUE(waitFor(
        [&] {
            return QApplication::focusWidget() != nullptr &&
                   QApplication::focusWidget()->window() == main;
        },
        5000))
        << "the main window has no box with the keyboard";
}

// A wrong password at the prompt: the message lies above the prompt and takes the Enter that
// closes it; the prompt then has the keyboard again.
TEST_F(QtWindowManagerTest, MessageAtThePromptStaysInFrontAndTakesTheKeys) {
    host.setMessageBoxAnswerer(nullptr);
    writeStore("Merkbox.mdb", {{"Bank", "1", "2"}});
    start();
    QWidget* prompt = host.windowFor(windows->frage);
    ASSERT_TRUE(waitUntilActive(*prompt, 10000));
    // The message is looked at from within its own event loop, while the keys come as they
    // would from a person: the wrong password, then Enter on the message once it is there.
    bool checked = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* message = shownMessage();
        if (checked || message == nullptr) {
            return;
        }
        checked = true;
        EXPECT_TRUE(waitUntilActive(*message)) << "the message has no keyboard";
        EXPECT_TRUE(waitUntilAbove(*message, *prompt));
        EXPECT_TRUE(waitUntilAbove(*message, *host.windowFor(merkbox())));
    });
    poll.start(100);
    {
        const Typist typist([](RealDisplay& hands) {
            hands.type("falsch");
            hands.pressReturn();
            std::this_thread::sleep_for(std::chrono::milliseconds(3000));
            hands.pressReturn();
        });
        EXPECT_TRUE(waitFor([&] { return checked && shownMessage() == nullptr; }));
    }
    poll.stop();
    ASSERT_TRUE(checked) << "no message";
    ASSERT_TRUE(waitUntilActive(*prompt));
    windows->frage.Textpwfrage.setText("");
    display_.type("abc1");
    QTest::qWait(200);
    EXPECT_EQ(windows->frage.Textpwfrage.text(), "abc1");
}

// The prompt that a lock puts over the main window, which is on screen and active by then.
TEST_F(QtWindowManagerTest, PromptAfterALockStaysInFrontOfTheMainWindow) {
    startUnlocked({{"Bank", "1", "2"}});
    host.lock([this] { windows->lock(); });
    expectStaysInFront(windows->frage, windows->frage.Textpwfrage);
}

TEST_F(QtWindowManagerTest, PasswordChangeStaysInFrontOfTheMainWindow) {
    startUnlocked({{"Bank", "1", "2"}});
    bool checked = false;
    QTimer::singleShot(0, [&] {
        expectStaysInFront(windows->change, windows->change.Text7);
        checked = true;
        QTest::mouseClick(host.widgetFor(windows->change.Command1), Qt::LeftButton);
    });
    QTest::mouseClick(host.widgetFor(merkbox().Command8), Qt::LeftButton);
    EXPECT_TRUE(checked);
    EXPECT_FALSE(windows->change.loaded());
}

}  // namespace
}  // namespace merkbox::testing
