#pragma once

class QWidget;

namespace merkbox::qt {

// The widget of a control that a frame covers is held out of the user's reach: hidden, so that
// no Tab, click, shortcut, context menu or drag gets to it, and, for a text box, without its
// text, so that the accessibility interface has nothing to read. The control keeps its text;
// the widget gets it back when the frame goes. The frame lies in front anyway, so the window
// looks the same.
void holdOutOfReach(QWidget& widget);
// Ends the hold; the caller gives the widget its text and visibility back.
void endHold(QWidget& widget);
bool heldOutOfReach(const QWidget& widget);

}  // namespace merkbox::qt
