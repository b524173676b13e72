#pragma once

#include <string>

#include "ui/controls.h"

namespace merkbox::password {

// The frame in which the master password is typed again before the main window reveals the
// masked values or pwform lets it be changed: a prompt, the entry box, the check button, the
// button that hides the frame, and a border around box and buttons.
struct PasswordCheckFrame {
    ui::Frame& frame;
    ui::Label& prompt;
    ui::Shape& border;
    ui::TextBox& entry;
    ui::Button& check;
    ui::Button& hide;
};

// What the frame's controls have in common in both windows; each window places them itself. The
// frame starts hidden, and the entry box takes 12 characters masked with "#".
void designPasswordCheckFrame(const PasswordCheckFrame& frame, const std::string& prompt);

}  // namespace merkbox::password
