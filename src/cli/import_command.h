#pragma once

#include <string>

#include "cli/command_line.h"

namespace merkbox::cli {

// Adds every row of a CSV file of KeePassXC, Bitwarden, Chrome, Firefox or Merkbox's own export
// as a new entry, all in one write or none; rows identical to a stored entry or an earlier row
// are skipped. Where the folder has no store, one is made with a new master password asked for
// twice. Returns the exit code.
int importEntries(const std::string& file, CommandContext& context);

}  // namespace merkbox::cli
