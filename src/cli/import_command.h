#pragma once

#include <filesystem>

#include "cli/command_line.h"
#include "command_failure.h"

namespace merkbox::cli {

// Adds every row of a CSV file of KeePassXC, Bitwarden, Chrome, Firefox or Merkbox's own export
// as a new entry, all in one write or none; rows identical to a stored entry or an earlier row
// are skipped. Where the folder has no store, or one without a master password, a new master
// password is asked for twice first. No other Merkbox may have the store open meanwhile.
ExitCode importEntries(const std::filesystem::path& file, CommandContext& context);

}  // namespace merkbox::cli
