#pragma once

#include <unistd.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace merkbox::testing {

// How a test runs the command line: the master passwords it types, in turn, and where the
// command is called from.
struct CommandRun {
    // The answers to the password questions in order; nothing for a question left unanswered
    // (the input ended). A question beyond them is answered with nothing too.
    std::deque<std::optional<std::string>> passwords;
    // Without hard links, as on vfat or many FUSE file systems, where a generation is a copy.
    bool links = true;
    // Where an export to "-" goes.
    int output = STDOUT_FILENO;
    // The folder the user called the command from; empty for the working folder.
    std::filesystem::path callerFolder;
    // Runs at every question, while the command waits for the answer.
    std::function<void()> whileAsking;
};

// What the command printed and returned, and the questions it asked.
struct CommandOutcome {
    int code = -1;
    std::string out;
    std::string err;
    std::vector<std::string> prompts;
};

// The message as the command line names a file of the working folder: with its full path, so
// „daten.csv“ becomes „/tmp/…/daten.csv“.
std::string withFullPath(const std::string& message, const std::string& file);

// Runs the command line on the test's working folder with the test database key; a new store's
// verifier is made cheaply, as in the windows' tests.
CommandOutcome runCommand(const std::vector<std::string>& arguments, CommandRun run = {});

}  // namespace merkbox::testing
