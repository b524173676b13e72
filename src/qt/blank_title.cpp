#include "blank_title.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include "x11_connection.h"

namespace merkbox::qt {

namespace {

// Qt's Wayland platform sends the application's name for an empty title and draws it in the
// window's frame; a blank is sent and drawn as it is.
void keepWaylandTitleBlank(QWidget& window) {
    static const QString kBlank = QStringLiteral(" ");
    QWindow* handle = window.windowHandle();
    if (handle != nullptr && handle->title() != kBlank) {
        handle->setTitle(kBlank);
    }
}

}  // namespace

void keepTitleBlank(QWidget& window) {
    if (!window.windowTitle().isEmpty() || window.internalWinId() == 0) {
        return;
    }
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        keepWaylandTitleBlank(window);
        return;
    }
    xcb_connection_t* connection = x11Connection();
    if (connection == nullptr) {
        return;
    }
    const xcb_atom_t name = internAtom(connection, "_NET_WM_NAME");
    const xcb_atom_t utf8 = internAtom(connection, "UTF8_STRING");
    if (name == XCB_ATOM_NONE || utf8 == XCB_ATOM_NONE) {
        return;
    }
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE,
                        static_cast<xcb_window_t>(window.internalWinId()), name, utf8, 8, 0,
                        nullptr);
    xcb_flush(connection);
}

}  // namespace merkbox::qt
