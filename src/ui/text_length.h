#pragma once

#include <string>

namespace merkbox::ui {

// Text is UTF-8 in the core, but limits count characters as a line edit does: UTF-16 units.
int characterCount(const std::string& text);
std::string withoutLastCharacter(const std::string& text);
// The UTF-8 form of a typed character code.
std::string characterOf(int code);

}  // namespace merkbox::ui
