#pragma once

#include <string>

class QLineEdit;

namespace merkbox::qt {

// Shows the line edit's text masked by the given character ("#", "*"), or in plain text for
// an empty mask. Each box has its own mask, so the character lives in a style of the box's own.
void applyPasswordMask(QLineEdit& edit, const std::string& mask);

}  // namespace merkbox::qt
