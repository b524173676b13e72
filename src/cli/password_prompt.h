#pragma once

#include <optional>
#include <string>

#include "secret/secret_memory.h"

namespace merkbox::cli {

// Asks for a master password: on the terminal without echo, the prompt on standard error, where
// standard input is one; otherwise one line of standard input, its line end removed. Nothing
// when the input ends before a line. The text is read into wiping memory byte by byte, so no
// other buffer of this program keeps it.
std::optional<secret::SecretString> readMasterPassword(const std::string& prompt);

}  // namespace merkbox::cli
