#pragma once

class QWidget;

namespace merkbox::qt {

// A window whose caption is empty shows no title. Qt's X11 platform writes the application's
// name in place of an empty title each time the title is set or the window is created; this
// writes the empty title again. Nothing to do on other platforms or for a window with a title.
void keepTitleBlank(QWidget& window);

}  // namespace merkbox::qt
