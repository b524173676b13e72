#pragma once

#include <optional>

class QKeyEvent;

namespace merkbox::qt {

// The character code a text box's KeyPress reports for a key, or none for keys that raise no
// KeyPress: Delete, cursor keys, shortcuts such as Ctrl+V, and control characters other than
// Enter (13) and Backspace (8).
std::optional<int> keyPressCode(const QKeyEvent& event);

}  // namespace merkbox::qt
