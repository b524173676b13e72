#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "store/engine.h"

namespace merkbox::cli {

// Whether the program was started for its command line rather than its windows: any argument
// does, except the options Qt itself reads for the windows (-platform, -display, -style, ...).
bool asksForCommandLine(const std::vector<std::string>& arguments);

// Where a command writes and which store it works on; the program passes its streams and an
// engine on the working folder with the database key of its setting, a test its own.
struct CommandContext {
    std::ostream& out;
    std::ostream& err;
    std::function<std::unique_ptr<store::Engine>()> makeEngine;
};

// Runs the command the arguments (without the program's name) ask for and returns the exit
// code: 0 on success, 1 on a failure, 2 on a usage error. Every text the user reads is German.
int runCommandLine(const std::vector<std::string>& arguments, CommandContext& context);

}  // namespace merkbox::cli
