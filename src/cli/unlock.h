#pragma once

#include <optional>
#include <string>

#include "cli/command_line.h"
#include "session/session.h"

namespace merkbox::cli {

// Opens the working folder's store as it is and unlocks it with the master password asked for;
// on any failure says why in German, followed by the sentence of what did not happen, and
// returns false.
bool unlockForCommand(session::Session& session, std::optional<store::Database>& database,
                      CommandContext& context, const std::string& nothingDone);

}  // namespace merkbox::cli
