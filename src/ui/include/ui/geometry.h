#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace merkbox::ui {

// Positions and sizes in twips; 15 twips are one pixel at 96 dpi.
struct Geometry {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Geometry&) const = default;
};

inline constexpr int kTwipsPerPixel = 15;

// A font as the windows name it; an empty name keeps the platform's default font.
struct Font {
    std::string name;
    double points = 0;
    bool bold = false;
    bool operator==(const Font&) const = default;
};

// A colour written &H00BBGGRR, blue in the high byte; none keeps the platform's colour.
using Color = std::optional<std::uint32_t>;

inline constexpr std::uint32_t kWhite = 0x00FFFFFF;
inline constexpr std::uint32_t kDarkGrey = 0x00404040;
inline constexpr std::uint32_t kDarkBlue = 0x00800000;
inline constexpr std::uint32_t kDarkRed = 0x00000080;
inline constexpr std::uint32_t kLightGrey = 0x00E0E0E0;
inline constexpr std::uint32_t kLightOrange = 0x0080C0FF;
inline constexpr std::uint32_t kTeal = 0x00808000;

}  // namespace merkbox::ui
