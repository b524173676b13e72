#pragma once

#include <string>

#include "ui/controls.h"

namespace merkbox::password {

// The two boxes a new master password is typed into, with their "1." and "2." labels and the
// plain-text check box below, as the first-start and the password-change window lay them out.
struct NewPasswordBoxes {
    ui::Frame& frame;
    ui::Label& firstLabel;
    ui::TextBox& first;
    ui::Label& secondLabel;
    ui::TextBox& second;
    ui::CheckBox& plainText;
};

// Lays the boxes out in their frame from the first box's top down, masked with `mask`.
void designNewPasswordBoxes(const NewPasswordBoxes& boxes, int firstTop, int plainTextTop,
                            int plainTextWidth, const std::string& mask);

}  // namespace merkbox::password
