#pragma once

#include <string>

#include "ui/controls.h"

// What the user's keys and clicks do to the controls, for tests that drive the windows without
// real widgets: the Qt widgets do this in the program.

namespace merkbox::testing {

// A key typed by the user: KeyPress first, then the box applies it as a line edit does.
void typeKey(ui::TextBox& box, int code);

// A click on a check box by the user: only while it is usable and its window takes input.
void userClick(ui::CheckBox& box);

// Text is UTF-8 in the core, but limits count characters as a line edit does: UTF-16 units.
int characterCount(const std::string& text);
std::string withoutLastCharacter(const std::string& text);
// The UTF-8 form of a typed character code.
std::string characterOf(int code);

}  // namespace merkbox::testing
