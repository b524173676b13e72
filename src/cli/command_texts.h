#pragma once

#include <filesystem>
#include <string>

namespace merkbox::cli {

std::string versionText();

// A usage error: the line that says what is wrong, and where help is found.
std::string usageError(const std::string& problem);

// Why a file operation failed, in German, as a sentence.
std::string reasonOf(int error);

// „text“, as every message quotes a name.
std::string quoted(const std::string& text);
// A file the user named, quoted with its full path.
std::string quotedFile(const std::filesystem::path& file);

}  // namespace merkbox::cli
