#pragma once

#include <string>

#include "failure/operation_failure.h"

namespace merkbox::ui {

// A control used in a way its kind does not allow (focus to a hidden box, a text that is not an
// item of a pick-only list). The error modes treat it like a failed store operation.
class ControlError : public OperationFailure {
  public:
    explicit ControlError(const std::string& what) : OperationFailure(what) {}
};

// Thrown by Host::end() to leave every handler at once. It is no std::exception, so no error
// mode ever catches it; only the platform's event boundary does.
struct ProgramEnded {};

}  // namespace merkbox::ui
