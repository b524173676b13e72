#pragma once

#include <optional>
#include <string_view>

namespace merkbox::session {

// The longest master password: the windows' password boxes take 12 characters, counted as they
// count them (UTF-16 code units), so a longer one could never be typed there again.
inline constexpr int kLongestPassword = 12;

// Why a new master password typed twice is not taken, in the order the checks run.
enum class NewPasswordProblem {
    None,
    NoneTyped,     // both entries empty
    Sentinel,      // one entry is exactly the "#" of a store without password
    TypeItTwice,   // one entry empty
    NotIdentical,  // the entries differ
    NotText,       // not UTF-8 text, or it holds a NUL byte: the windows could not type it
    TooLong,       // longer than the windows' boxes take
};

// The rule for a new master password, for the windows and the command line alike. Nothing is
// trimmed: a password is stored as typed.
NewPasswordProblem checkNewPassword(std::string_view first, std::string_view second);

// The text's length as a password box counts it (UTF-16 code units); nothing when it is not
// UTF-8 or holds a NUL byte.
std::optional<int> lengthAsTyped(std::string_view text);

}  // namespace merkbox::session
