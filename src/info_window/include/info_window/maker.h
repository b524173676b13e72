#pragma once

namespace merkbox::info_window {

// The line that names who makes the program, on the main window and the information window.
inline constexpr const char* kMakerName = "Eigenbau";

}  // namespace merkbox::info_window
