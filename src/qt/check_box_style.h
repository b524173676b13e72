#pragma once

class QCheckBox;

namespace merkbox::qt {

// Draws the check box's box no taller than the control, so that a low check box shows its box
// whole instead of cutting off its lower edge.
void fitBoxToHeight(QCheckBox& box);

}  // namespace merkbox::qt
