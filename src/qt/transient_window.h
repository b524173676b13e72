#pragma once

class QWidget;

namespace merkbox::qt {

// Makes `upper` a transient window of `lower`, so that the window manager keeps it above
// `lower`, also when `lower` is clicked and raised. Qt tells the window manager of a transient
// parent only as a window is shown; for one already on screen this tells it at once on X11.
void keepAbove(QWidget& upper, QWidget& lower);

// Ends that for a window on its way out. Left in place, the window below lost the activation
// that it got as this one was hidden (seen on Qt's offscreen platform).
void letGo(QWidget& upper);

}  // namespace merkbox::qt
