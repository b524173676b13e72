#pragma once

#include <optional>

class QKeyEvent;

namespace merkbox::qt {

// The character code a text box's KeyPress reports for a key: the character it types, Ctrl with
// a letter its control character (Ctrl+V 22), Backspace 8, Enter 13, Esc 27. None for keys that
// type no character: Delete, cursor keys, Tab (it moves the focus), other Ctrl combinations.
std::optional<int> keyPressCode(const QKeyEvent& event);

}  // namespace merkbox::qt
