#pragma once

#include <xcb/xcb.h>

namespace merkbox::qt {

// Qt's own connection to the X server, or null where the program does not run on X11.
xcb_connection_t* x11Connection();

// The atom of this name on that connection, or XCB_ATOM_NONE.
xcb_atom_t internAtom(xcb_connection_t* connection, const char* name);

}  // namespace merkbox::qt
