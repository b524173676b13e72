#pragma once

#include <string_view>

#include "cli/command_line.h"
#include "session/session.h"

namespace merkbox::cli {

// Opens the store as it is and unlocks it with the master password asked for, with every check
// the windows make at the start: what they report is reported here in the same words, and what
// they refuse (a store without a password, a password record from another file) ends the
// command with a CommandFailure.
void unlockForCommand(session::Session& session, CommandContext& context);
// The same on a store the session has opened already.
void unlockOpenedStore(session::Session& session, CommandContext& context);
// The same with a master password the caller asked for, and wipes itself.
void unlockOpenedStoreWith(session::Session& session, CommandContext& context,
                           std::string_view password);

// Asks for the master password; a CommandFailure when none is typed.
secret::SecretString askMasterPassword(CommandContext& context, const std::string& prompt);

}  // namespace merkbox::cli
