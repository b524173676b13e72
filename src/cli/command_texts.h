#pragma once

#include <string>

namespace merkbox::cli {

std::string helpText();
std::string versionText();

// A usage error: the line that says what is wrong, and where help is found.
std::string usageError(const std::string& problem);

// „text“, as every message quotes a name.
std::string quoted(const std::string& text);

}  // namespace merkbox::cli
