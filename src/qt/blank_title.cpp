#include "blank_title.h"

#include <QWidget>

#include "x11_connection.h"

namespace merkbox::qt {

void keepTitleBlank(QWidget& window) {
    if (!window.windowTitle().isEmpty() || window.internalWinId() == 0) {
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
