#pragma once

namespace merkbox::info_window {

// The line that names who makes the program, on the main window and the information window.
inline constexpr const char* kMakerName = "Merkbox-Projekt";

}  // namespace merkbox::info_window
