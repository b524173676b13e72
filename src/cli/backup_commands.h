#pragma once

#include <string>

#include "cli/command_line.h"
#include "command_failure.h"

namespace merkbox::cli {

// Lists the store's generations, newest first, one per line: file name, date and time, number
// of entries, read with the database key alone.
ExitCode listBackups(CommandContext& context);

// Puts the generation named as listed in the store's place, the store becoming a generation
// first.
ExitCode restoreBackup(const std::string& name, CommandContext& context);

}  // namespace merkbox::cli
