#include "texts/date_text.h"

#include <cstdio>

namespace merkbox::texts {

std::string dateText(std::chrono::local_seconds when) {
    const std::chrono::year_month_day date{std::chrono::floor<std::chrono::days>(when)};
    char text[16] = {};
    (void)std::snprintf(text, sizeof text, "%02u.%02u.%04d", static_cast<unsigned>(date.day()),
                        static_cast<unsigned>(date.month()), static_cast<int>(date.year()));
    return text;
}

std::string timeText(std::chrono::local_seconds when, bool withSeconds) {
    const std::chrono::hh_mm_ss time{when - std::chrono::floor<std::chrono::days>(when)};
    char text[16] = {};
    if (withSeconds) {
        (void)std::snprintf(
            text, sizeof text, "%02d:%02d:%02d", static_cast<int>(time.hours().count()),
            static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count()));
    } else {
        (void)std::snprintf(text, sizeof text, "%02d:%02d", static_cast<int>(time.hours().count()),
                            static_cast<int>(time.minutes().count()));
    }
    return text;
}

}  // namespace merkbox::texts
