#pragma once

#include "ui/control.h"

class QWidget;

namespace merkbox::qt {

// A button without a caption shows only its picture, which tells a screen reader nothing: its
// accessible name is its tooltip without the blanks around it. A button with a caption keeps
// the name Qt takes from the caption.
void applyAccessibleName(const ui::Control& control, QWidget& widget);

}  // namespace merkbox::qt
