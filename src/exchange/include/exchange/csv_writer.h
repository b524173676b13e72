#pragma once

#include <string_view>

#include "secret/secret_memory.h"

namespace merkbox::exchange {

// Appends one field as RFC 4180 writes it: in double quotes, with each quote doubled, where it
// holds a comma, a quote, a line break or a blank at either end; as it is otherwise.
void appendCsvField(secret::SecretString& line, std::string_view field);

// The line end RFC 4180 asks for.
inline constexpr std::string_view kCsvLineEnd = "\r\n";

}  // namespace merkbox::exchange
