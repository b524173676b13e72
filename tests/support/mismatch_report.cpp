/*
 * Turns expected and actual values into the text of mismatch lines, with one show overload per
 * kind of value. Fonts are compared field by field, the size as printed text.
 */
#include "support/mismatch_report.h"

#include <cstdio>
#include <sstream>

namespace merkbox::testing {

void MismatchReport::compareFont(const std::string& where,
                                 const std::optional<ExpectedFont>& expected,
                                 const ui::Font& actual) {
    // No expected font means the font is not checked at all.
    if (!expected) {
        return;
    }
    compare(where, "font name", std::optional(expected->name), actual.name);
    if (expected->points) {
        // Sizes such as 6.75 and 15.75 points are exact in binary; compared as written.
        std::ostringstream want;
        std::ostringstream have;
        // Default stream formatting prints 8.25 as "8.25" and 12.0 as "12", so an expected 12
        // matches an actual 12.0.
        want << *expected->points;
        have << actual.points;
        compare(where, "font size", std::optional(want.str()), have.str());
    }
    compare(where, "bold", std::optional(expected->bold), actual.bold);
}

std::string MismatchReport::show(const std::string& text) {
    return "\"" + text + "\"";
}

std::string MismatchReport::show(int value) {
    return std::to_string(value);
}

std::string MismatchReport::show(bool value) {
    return value ? "yes" : "no";
}

std::string MismatchReport::show(const ui::Geometry& geometry) {
    return std::to_string(geometry.left) + ", " + std::to_string(geometry.top) + ", " +
           std::to_string(geometry.width) + ", " + std::to_string(geometry.height);
}

// Written &H00BBGGRR, as the windows give their colours.
std::string MismatchReport::show(std::uint32_t color) {
    char text[16];
    // 0x00FF0000 prints as "&H00FF0000": its ten characters and the terminator fit the 16 bytes.
    std::snprintf(text, sizeof text, "&H%08X", color);
    return text;
}

std::string MismatchReport::show(const ui::Color& color) {
    return color ? show(*color) : "none";
}

std::string MismatchReport::show(ui::BorderStyle style) {
    // Every style other than FixedDialog prints as fixed single.
    return style == ui::BorderStyle::FixedDialog ? "fixed dialog" : "fixed single";
}

std::string MismatchReport::show(ui::StartPosition position) {
    return position == ui::StartPosition::CenterOwner ? "centred over its owner"
                                                      : "centred on the screen";
}

std::string MismatchReport::show(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) {
        // Joined with ", ": {"OK", "Cancel"} gives "OK, Cancel", and no names give an empty text.
        text += (text.empty() ? "" : ", ") + name;
    }
    return text;
}

}  // namespace merkbox::testing
