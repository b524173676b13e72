#pragma once

#include <optional>
#include <string>

#include "ui/controls.h"

namespace merkbox::ui {

// Sets where a control stands (twips) and its place in the tab order, for a form's design.
inline void place(Control& control, int left, int top, int width, int height,
                  std::optional<int> tabIndex = std::nullopt, Control* container = nullptr) {
    control.geometry = Geometry{left, top, width, height};
    control.tabIndex = tabIndex;
    control.container = container;
}

// Fonts the windows name.
inline Font smallFonts() {
    return Font{"Small Fonts", 6.75, false};
}
inline Font arial(double points, bool bold = false) {
    return Font{"Arial", points, bold};
}
inline Font msSansSerifBold() {
    return Font{"MS Sans Serif", 8.25, true};
}

// A box for a password, a PIN or an account number, masked with `mask`.
inline void makeSecretBox(TextBox& box, const std::string& mask) {
    box.secret = true;
    box.setPasswordChar(mask);
}

// A button that shows a picture and, in place of a caption, a tooltip.
inline void makePictureButton(Button& button, const std::string& toolTip,
                              const std::string& picture) {
    button.setToolTip(toolTip);
    button.picture = picture;
}

// A picture button of the size most windows use, 405 twips square.
inline void placePictureButton(Button& button, int left, int top, int tabIndex,
                               const std::string& toolTip, const std::string& picture) {
    constexpr int kSize = 405;
    place(button, left, top, kSize, kSize, tabIndex);
    makePictureButton(button, toolTip, picture);
}

// A label's caption in its font and colour.
inline void styleLabel(Label& label, const std::string& caption, Font font, Color color) {
    label.setCaption(caption);
    label.font = std::move(font);
    label.foreColor = color;
}

}  // namespace merkbox::ui
