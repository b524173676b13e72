#pragma once

class QWidget;

namespace merkbox::qt {

// A window whose caption is empty shows no title. Qt's X11 and Wayland platforms give the
// application's name in place of an empty title each time the title is set or the window is
// created; this puts the blank title back: an empty one on X11, a single blank on Wayland, where
// Qt sends nothing shorter. Nothing to do on other platforms or for a window with a title.
void keepTitleBlank(QWidget& window);

}  // namespace merkbox::qt
