/*
 * Sets and removes a transient-parent link between the native windows of two widgets. When an X11
 * connection exists and the upper window is already on screen, it also writes WM_TRANSIENT_FOR
 * directly over XCB.
 */
#include "transient_window.h"

#include <QWidget>
#include <QWindow>

#include "x11_connection.h"

namespace merkbox::qt {

void keepAbove(QWidget& upper, QWidget& lower) {
    if (&upper == &lower) {
        return;
    }
    // winId creates the native windows; without them windowHandle returns null.
    upper.winId();
    lower.winId();
    QWindow* child = upper.windowHandle();
    QWindow* parent = lower.windowHandle();
    if (child == nullptr || parent == nullptr || child->transientParent() == parent) {
        return;
    }
    child->setTransientParent(parent);
    xcb_connection_t* connection = x11Connection();
    if (connection == nullptr || !upper.isVisible()) {
        return;
    }
    // Format 32 with one element: the property holds a single window id.
    const auto parentId = static_cast<xcb_window_t>(lower.internalWinId());
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE,
                        static_cast<xcb_window_t>(upper.internalWinId()), XCB_ATOM_WM_TRANSIENT_FOR,
                        XCB_ATOM_WINDOW, 32, 1, &parentId);
    xcb_flush(connection);
}

void letGo(QWidget& upper) {
    if (QWindow* child = upper.windowHandle()) {
        child->setTransientParent(nullptr);
    }
}

}  // namespace merkbox::qt
