#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace merkbox::cli {

// "1.0.7", and the line --version prints.
std::string versionNumber();
std::string versionText();

// A usage error: the line that says what is wrong, and where help is found.
std::string usageError(const std::string& problem);

// Why a file operation failed, in German, as a sentence.
std::string reasonOf(int error);

// „text“, as every message quotes a name.
std::string quoted(const std::string& text);
// A file the user named, quoted with its full path.
std::string quotedFile(const std::filesystem::path& file);

// The count and the noun after it in the number it takes: counted(1, " Eintrag", " Einträge").
std::string counted(std::int64_t count, std::string_view one, std::string_view many);

}  // namespace merkbox::cli
