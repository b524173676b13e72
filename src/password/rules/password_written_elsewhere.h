#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "ui/host.h"

namespace merkbox::password {

// The German message that a first master password was stored meanwhile, and this one was not.
std::string passwordSetElsewhereText(const std::filesystem::path& file);

// The German message that the master password was changed meanwhile, and this change not stored.
std::string passwordChangedElsewhereText(const std::filesystem::path& file);

// Runs a write to the store. When the password record turns out to have been written meanwhile
// by another program, the write has stored nothing and this run's key can no longer write the
// file: the user is told why, and the program ends. Other failures reach the caller.
void endIfPasswordWrittenElsewhere(ui::Host& host, const std::function<void()>& write);

}  // namespace merkbox::password
