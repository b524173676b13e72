#pragma once

#include <chrono>
#include <optional>
#include <string_view>

namespace merkbox::session {

// How long the windows may go without a key or a click before the program locks: the
// environment variable MERKBOX_LOCK_MINUTES, in whole minutes, 0 for never.
inline constexpr const char* kLockMinutesVariable = "MERKBOX_LOCK_MINUTES";
inline constexpr std::chrono::minutes kDefaultIdleLock{5};

// The idle time a setting's text asks for; nothing for never. A text that is not a whole number
// of minutes, an empty one among them, leaves the default: a typo must not turn the lock off.
std::optional<std::chrono::minutes> idleLockAfter(std::string_view setting);
// The same for the environment; unset is the default.
std::optional<std::chrono::minutes> idleLockFromEnvironment();

}  // namespace merkbox::session
