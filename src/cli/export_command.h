#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "cli/command_line.h"
#include "command_failure.h"
#include "exchange/export_layouts.h"

namespace merkbox::cli {

// Writes every entry, in table order, as CSV in the layout to the file (standard output for
// "-"), which is created with mode 0600 and never replaces one; asks for the master password
// first and warns that the file holds every secret in plain text. A value that does not open
// is written empty, as the windows show it, and the entries it belongs to are named; so are the
// entries the layout cannot take.
ExitCode exportEntries(const std::filesystem::path& file, exchange::ExportLayout layout,
                       CommandContext& context);

}  // namespace merkbox::cli
