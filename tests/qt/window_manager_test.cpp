#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <QApplication>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "qt_program_fixture.h"
#include "x11_replies.h"

// The password windows under a real window manager on X11, clicked and typed at with real input
// events: a click on the disabled main window must not bury the window that takes the input.
// Runs only where MERKBOX_TEST_OPENBOX is set (CI runs it on Xvfb, where it starts openbox
// itself); elsewhere it would replace the desktop's own window manager.

namespace merkbox::testing {
namespace {

// A connection of the test's own to the X server: it reads what the window manager did and
// sends input through the XTEST extension, as a mouse and a keyboard would.
class RealDisplay {
  public:
    RealDisplay() : connection_(xcb_connect(nullptr, nullptr)) {
        if (xcb_connection_has_error(connection_) == 0) {
            root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        }
    }
    RealDisplay(const RealDisplay&) = delete;
    RealDisplay& operator=(const RealDisplay&) = delete;
    ~RealDisplay() { xcb_disconnect(connection_); }

    bool connected() const { return xcb_connection_has_error(connection_) == 0; }

    // Whether a window manager has announced itself on the root window.
    bool hasWindowManager() { return !windowList("_NET_SUPPORTING_WM_CHECK").empty(); }

    // The managed windows, lowest first.
    std::vector<xcb_window_t> stacking() { return windowList("_NET_CLIENT_LIST_STACKING"); }

    bool mapped(xcb_window_t window) {
        const ReplyPointer<xcb_get_window_attributes_reply_t> reply(
            xcb_get_window_attributes_reply(
                connection_, xcb_get_window_attributes(connection_, window), nullptr),
            &std::free);
        return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    // The window a window manager keeps this one above (WM_TRANSIENT_FOR), or none.
    xcb_window_t transientFor(xcb_window_t window) {
        const ReplyPointer<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(
                connection_,
                xcb_get_property(connection_, 0, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW,
                                 0, 1),
                nullptr),
            &std::free);
        if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 4) {
            return XCB_NONE;
        }
        return *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
    }

    void click(QPoint onScreen) {
        fake(XCB_MOTION_NOTIFY, 0, onScreen);
        fake(XCB_BUTTON_PRESS, 1, onScreen);
        fake(XCB_BUTTON_RELEASE, 1, onScreen);
    }

    // Letters and digits, each as a press and a release of its key; capitals with Shift.
    void type(const std::string& text) {
        const xcb_keycode_t shift = keycodeFor(kShiftKeysym);
        ASSERT_NE(shift, 0) << "no Shift key";
        for (const char character : text) {
            const bool capital = std::isupper(static_cast<unsigned char>(character)) != 0;
            const xcb_keycode_t key = keycodeFor(
                static_cast<std::uint32_t>(std::tolower(static_cast<unsigned char>(character))));
            ASSERT_NE(key, 0) << "no key for '" << character << "'";
            if (capital) {
                fake(XCB_KEY_PRESS, shift, QPoint());
            }
            fake(XCB_KEY_PRESS, key, QPoint());
            fake(XCB_KEY_RELEASE, key, QPoint());
            if (capital) {
                fake(XCB_KEY_RELEASE, shift, QPoint());
            }
        }
    }

    void pressReturn() {
        const xcb_keycode_t key = keycodeFor(kReturnKeysym);
        ASSERT_NE(key, 0) << "no Return key";
        fake(XCB_KEY_PRESS, key, QPoint());
        fake(XCB_KEY_RELEASE, key, QPoint());
    }

  private:
    static constexpr std::uint32_t kShiftKeysym = 0xffe1;   // XK_Shift_L
    static constexpr std::uint32_t kReturnKeysym = 0xff0d;  // XK_Return

    std::vector<xcb_window_t> windowList(const char* property) {
        const ReplyPointer<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(
                connection_,
                xcb_get_property(connection_, 0, root_, internAtom(connection_, property),
                                 XCB_ATOM_WINDOW, 0, 1024),
                nullptr),
            &std::free);
        if (!reply || reply->format != 32) {
            return {};
        }
        const auto* windows = static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
        const int length = xcb_get_property_value_length(reply.get()) / 4;
        return std::vector<xcb_window_t>(windows, windows + length);
    }

    xcb_keycode_t keycodeFor(std::uint32_t keysym) {
        const xcb_setup_t* setup = xcb_get_setup(connection_);
        const auto count = static_cast<std::uint8_t>(setup->max_keycode - setup->min_keycode + 1);
        const ReplyPointer<xcb_get_keyboard_mapping_reply_t> reply(
            xcb_get_keyboard_mapping_reply(
                connection_, xcb_get_keyboard_mapping(connection_, setup->min_keycode, count),
                nullptr),
            &std::free);
        if (!reply) {
            return 0;
        }
        const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(reply.get());
        const int perKey = reply->keysyms_per_keycode;
        for (int index = 0; index < count; ++index) {
            if (keysyms[index * perKey] == keysym) {
                return static_cast<xcb_keycode_t>(setup->min_keycode + index);
            }
        }
        return 0;
    }

    void fake(std::uint8_t type, std::uint8_t detail, QPoint at) {
        xcb_test_fake_input(connection_, type, detail, XCB_CURRENT_TIME, root_,
                            static_cast<std::int16_t>(at.x()), static_cast<std::int16_t>(at.y()),
                            XCB_NONE);
        xcb_flush(connection_);
        // The window manager and the program each see one event before the next comes.
        QTest::qWait(50);
    }

    xcb_connection_t* connection_;
    xcb_window_t root_ = XCB_NONE;
};

class QtWindowManagerTest : public QtProgramTest {
  protected:
    // One window manager for the whole suite: the one it replaced would leave its mark on the
    // root window behind.
    static void SetUpTestSuite() {
        if (qEnvironmentVariableIsEmpty("MERKBOX_TEST_OPENBOX")) {
            return;
        }
        RealDisplay display;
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
        if (qEnvironmentVariableIsEmpty("MERKBOX_TEST_OPENBOX")) {
            GTEST_SKIP() << "set MERKBOX_TEST_OPENBOX on a display of its own (xvfb-run)";
        }
        ASSERT_TRUE(display_.connected());
        ASSERT_NE(windowManager_, nullptr) << "the display has a window manager already";
        ASSERT_EQ(windowManager_->state(), QProcess::Running) << "openbox does not start";
        ASSERT_TRUE(display_.hasWindowManager()) << "openbox does not take the display";
    }

    // A click on the part of the main window that the password window leaves free, then keys:
    // the password window stays mapped above the main window and its box gets the keys.
    void expectStaysInFront(const ui::Form& passwordWindow, const ui::TextBox& box) {
        SCOPED_TRACE(passwordWindow.name());
        QWidget* front = host.windowFor(passwordWindow);
        QWidget* main = host.windowFor(merkbox());
        ASSERT_NE(front, nullptr);
        ASSERT_NE(main, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowActive(front, 10000));
        ASSERT_TRUE(waitUntilAbove(front, main)) << "not above the main window at the start";
        const auto id = static_cast<xcb_window_t>(front->winId());
        EXPECT_EQ(display_.transientFor(id), static_cast<xcb_window_t>(main->winId()));
        const QPoint free = main->mapToGlobal(QPoint(4, 4));
        ASSERT_FALSE(front->geometry().contains(free));

        display_.click(free);
        QTest::qWait(300);

        EXPECT_TRUE(display_.mapped(id));
        EXPECT_TRUE(waitUntilAbove(front, main)) << "the click buried the password window";
        display_.type("abc1");
        QTest::qWait(200);
        EXPECT_EQ(box.text(), "abc1");
    }

    // The stacking order settles a moment after the window manager has seen the click.
    bool waitUntilAbove(QWidget* upper, QWidget* lower) {
        for (int waited = 0; waited <= 2000; waited += 50) {
            const std::vector<xcb_window_t> order = display_.stacking();
            const auto upperAt = std::find(order.begin(), order.end(), upper->winId());
            const auto lowerAt = std::find(order.begin(), order.end(), lower->winId());
            if (upperAt != order.end() && lowerAt != order.end() && upperAt > lowerAt) {
                return true;
            }
            QTest::qWait(50);
        }
        return false;
    }

    static inline QProcess* windowManager_ = nullptr;
    RealDisplay display_;
};

TEST_F(QtWindowManagerTest, FirstStartWindowStaysInFrontOfTheMainWindow) {
    start();
    expectStaysInFront(windows->startform, windows->startform.Text1);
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
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    EXPECT_FALSE(windows->frage.loaded());
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->window(), main);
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
