#pragma once

#include <stdexcept>
#include <string>

namespace merkbox {

// A failure the program expects and handles: a store operation that did not succeed, a control
// used in a way its kind does not allow. The windows' error modes skip these and nothing else,
// so that a programming error (an index out of range, an empty optional read) is never taken
// for a failed store call: it reaches the host as a run-time error.
class OperationFailure : public std::runtime_error {
  public:
    explicit OperationFailure(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace merkbox
