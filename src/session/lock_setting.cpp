/*
 * Turns the MERKBOX_LOCK_MINUTES text into an idle-lock delay: a whole number of minutes, zero for
 * never, and anything else the default.
 */
#include "session/lock_setting.h"

#include <charconv>
#include <cstdlib>
#include <system_error>

namespace merkbox::session {

std::optional<std::chrono::minutes> idleLockAfter(std::string_view setting) {
    unsigned int minutes = 0;
    const char* end = setting.data() + setting.size();
    const auto [stop, failure] = std::from_chars(setting.data(), end, minutes);
    // from_chars accepts no sign, spaces or suffix, so "-1", " 5" and "5m" all give the default,
    // as does a number too large for unsigned int.
    if (setting.empty() || failure != std::errc() || stop != end) {
        return kDefaultIdleLock;
    }
    if (minutes == 0) {
        return std::nullopt;
    }
    return std::chrono::minutes(minutes);
}

std::optional<std::chrono::minutes> idleLockFromEnvironment() {
    const char* setting = std::getenv(kLockMinutesVariable);
    return idleLockAfter(setting != nullptr ? setting : "");
}

}  // namespace merkbox::session
