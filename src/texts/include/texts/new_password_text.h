#pragma once

#include <string_view>

namespace merkbox::texts {

// What the rules for a new master password say, in the first-start and password-change windows
// and on the command line alike.
inline constexpr std::string_view kNoPasswordTyped = "Sie haben kein Passwort eingegeben!";
// Two blanks at the end, as the windows show it.
inline constexpr std::string_view kSentinelRefused =
    "Das einzelne Zeichen # (Raute) darf nicht als Passwort verwendet werden!  ";
inline constexpr std::string_view kTypeItTwice = "Sie müssen das Passwort 2 x eingegeben!";
inline constexpr std::string_view kNotIdentical = "Ihre beiden Eingaben sind nicht identisch!";

}  // namespace merkbox::texts
