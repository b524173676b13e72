#pragma once

#include <optional>

#include "ui/control.h"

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

}  // namespace merkbox::ui
