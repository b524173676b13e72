#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "secret/secret_memory.h"
#include "session/session.h"

namespace merkbox::cli {

// Whether the program was started for its command line rather than its windows: any argument
// does, except the options Qt itself reads for the windows (-platform, -display, -style, ...).
bool asksForCommandLine(const std::vector<std::string>& arguments);

// Where a command writes and which store it works on; the program passes its streams and a
// session on the working folder with the database key of its setting, a test its own.
struct CommandContext {
    std::ostream& out;
    std::ostream& err;
    std::function<std::unique_ptr<session::Session>()> openSession;
    // Asks for a master password with the prompt; nothing when none is given. Left empty, the
    // terminal without echo, or one line of standard input where that is not a terminal.
    std::function<std::optional<secret::SecretString>(const std::string& prompt)> askPassword;
    // Where an export to "-" goes: written to directly, so that no stream buffer keeps a secret.
    int outputDescriptor;
    // The folder the user called the program from, which relative names of files to import and
    // export are taken in; the store stays in the engine's folder. Empty for the working folder.
    std::filesystem::path callerFolder = {};
};

// The variable the installed command's launcher passes the caller's folder in, before it
// changes into the data folder.
inline constexpr const char* kCallerFolderVariable = "MERKBOX_CALLER_FOLDER";

// Runs the command the arguments (without the program's name) ask for and returns the exit
// code: 0 on success, 1 on a failure, 2 on a usage error. Every text the user reads is German.
int runCommandLine(const std::vector<std::string>& arguments, CommandContext& context);

}  // namespace merkbox::cli
