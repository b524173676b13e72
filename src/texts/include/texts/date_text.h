#pragma once

#include <chrono>
#include <string>

namespace merkbox::texts {

// A local time as German texts write it: "30.11.2026" and "08:15" or "08:15:42".
std::string dateText(std::chrono::local_seconds when);
std::string timeText(std::chrono::local_seconds when, bool withSeconds);

}  // namespace merkbox::texts
