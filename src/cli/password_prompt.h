#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "secret/secret_memory.h"

namespace merkbox::cli {

// The longest password line taken, in bytes, without its line end: a line of standard input
// has no end of its own, and /dev/zero none at all.
inline constexpr std::size_t kLongestPasswordLine = 1024;

enum class PromptOutcome {
    typed,    // a line, the password; it may be empty
    ended,    // the input ended, or could not be read, before a line
    tooLong,  // refused: a line longer than kLongestPasswordLine
    nulByte,  // refused: a line with a NUL byte, which no window of the program can take
};

struct PromptAnswer {
    PromptOutcome outcome = PromptOutcome::ended;
    // What was typed, without its line end; empty unless the outcome is typed.
    secret::SecretString password;
};

// The German sentence that says why an answer was refused; empty for typed and ended.
std::string_view refusalText(PromptOutcome outcome);

// Asks for a password: where standard input is a terminal, with the prompt on standard error and
// without echo, which stays off across Ctrl-Z and fg and is back on when a signal ends the
// program; otherwise one line of standard input, read no further than its line end, so that the
// next question reads the next line. After a refused line from a file or pipe, every later
// question is refused too: the rest of that line is not the next password.
PromptAnswer askPasswordLine(const std::string& prompt);

// askPasswordLine as the command line asks: nothing when the input ended before a line; a
// refused line ends the command with its reason (a CommandFailure).
std::optional<secret::SecretString> readMasterPassword(const std::string& prompt);

}  // namespace merkbox::cli
