#pragma once

class QApplication;

namespace merkbox::app {

// Makes the desktop speak the program's language and draw its fonts: Qt's own German texts for
// standard dialogs and context menus, and metric-compatible stand-ins for the Windows fonts the
// windows name.
void setUpDesktop(QApplication& application);

}  // namespace merkbox::app
