#pragma once

#include <xcb/xcb.h>

#include <QPoint>
#include <QRect>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A connection of the test's own to the X server: it sends input through the XTEST extension,
// as a mouse and a keyboard would, and reads what a window manager wrote on the windows. Under
// weston's X11 backend the input goes to weston's window on this X server, which hands it on to
// its Wayland clients.

namespace merkbox::testing {

class RealDisplay {
  public:
    // How to wait between two input events: the test thread keeps Qt's events flowing, another
    // thread just sleeps.
    using Pause = std::function<void(std::chrono::milliseconds)>;

    explicit RealDisplay(Pause pause);
    RealDisplay(const RealDisplay&) = delete;
    RealDisplay& operator=(const RealDisplay&) = delete;
    ~RealDisplay();

    bool connected() const;

    // Whether a window manager has announced itself on the root window.
    bool hasWindowManager();
    // The windows an X11 window manager manages, lowest first.
    std::vector<xcb_window_t> stacking();
    bool mapped(xcb_window_t window);
    // The window a window manager keeps this one above (WM_TRANSIENT_FOR), or none.
    xcb_window_t transientFor(xcb_window_t window);
    // The title a window manager shows (_NET_WM_NAME).
    std::string title(xcb_window_t window);
    // The mapped windows directly below the root, such as weston's output window.
    std::vector<QRect> topLevelAreas();

    // Gives the keyboard to whatever window is under the pointer, as an X server without a
    // window manager does; weston's window then gets the keys once the pointer is on it.
    void keysFollowPointer();

    void move(QPoint onScreen);
    void click(QPoint onScreen);
    // Letters and digits, each as a press and a release of its key; capitals with Shift.
    void type(const std::string& text);
    void pressReturn();

  private:
    std::vector<xcb_window_t> windowList(const char* property);
    xcb_keycode_t keycodeFor(std::uint32_t keysym);
    void fake(std::uint8_t type, std::uint8_t detail, QPoint at);

    Pause pause_;
    xcb_connection_t* connection_;
    xcb_window_t root_ = XCB_NONE;
};

}  // namespace merkbox::testing
