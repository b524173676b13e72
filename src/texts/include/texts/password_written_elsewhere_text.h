#pragma once

#include <filesystem>
#include <string>

namespace merkbox::texts {

// The German message that a first master password was stored meanwhile, and this one was not.
std::string passwordSetElsewhereText(const std::filesystem::path& file);

// The German message that the master password was changed meanwhile, and this change not stored.
std::string passwordChangedElsewhereText(const std::filesystem::path& file);

}  // namespace merkbox::texts
