#pragma once

#include <filesystem>
#include <string>

namespace merkbox::texts {

// The German notice that some secret values of the store do not open and stay blank.
std::string someSealsBrokenText(const std::filesystem::path& file, int broken);

// The German message that the password opens the store but none of its secret values.
std::string allSealsBrokenText(const std::filesystem::path& file);

// The German notice that the list of entries does not match its MAC: it was changed outside
// Merkbox.
std::string listChangedText(const std::filesystem::path& file);

}  // namespace merkbox::texts
