#pragma once

#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace merkbox::cli {

// How a command ends.
enum class ExitCode : int {
    Success = 0,
    Failure = 1,
    Usage = 2,
};

// A command that cannot go on: the German sentence saying why. The command line prints it and
// the sentence of what did not happen, and ends with ExitCode::Failure.
// Lines that explain further (a list to choose from) follow it.
class CommandFailure : public std::runtime_error {
  public:
    explicit CommandFailure(const std::string& why, std::string details = {})
        : std::runtime_error(why), details_(std::move(details)) {}
    const std::string& details() const { return details_; }

  private:
    std::string details_;
};

// A failure whose sentence already tells what did and did not happen.
class CompleteFailure : public CommandFailure {
  public:
    using CommandFailure::CommandFailure;
};

// One line for the user on standard error, after the program's name.
void report(std::ostream& err, std::string_view text);

}  // namespace merkbox::cli
