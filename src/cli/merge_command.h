#pragma once

#include <filesystem>

#include "cli/command_line.h"
#include "command_failure.h"

namespace merkbox::cli {

// Merges another Merkbox store into "Merkbox.mdb" (see store::mergeStore): asks this store's
// master password and, where it does not open the other file, that file's own; keeps a backup
// generation first and writes in one transaction; prints what came in. The other file is only
// read. No other Merkbox may have the store open meanwhile.
ExitCode mergeFile(const std::filesystem::path& file, CommandContext& context);

}  // namespace merkbox::cli
