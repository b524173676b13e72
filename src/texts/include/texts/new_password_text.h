#pragma once

#include <string_view>

#include "session/new_password.h"

namespace merkbox::texts {

// What the rules for a new master password say, in the first-start and password-change windows
// and on the command line alike.
inline constexpr std::string_view kNoPasswordTyped = "Sie haben kein Passwort eingegeben!";
// Two blanks at the end, as the windows show it.
inline constexpr std::string_view kSentinelRefused =
    "Das einzelne Zeichen # (Raute) darf nicht als Passwort verwendet werden!  ";
inline constexpr std::string_view kTypeItTwice = "Sie müssen das Passwort 2 x eingegeben!";
inline constexpr std::string_view kNotIdentical = "Ihre beiden Eingaben sind nicht identisch!";
// Only the command line can be given these: the windows' boxes take neither.
inline constexpr std::string_view kNotText =
    "Das Passwort darf nur Zeichen enthalten, die sich in die Passwortfelder von Merkbox "
    "eintippen lassen (UTF-8-Text ohne Nullzeichen)!";
inline constexpr std::string_view kTooLong = "Das Passwort darf höchstens 12 Zeichen lang sein!";

// The message for a refused new password; empty for None.
std::string_view newPasswordText(session::NewPasswordProblem problem);

}  // namespace merkbox::texts
