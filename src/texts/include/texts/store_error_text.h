#pragma once

#include <string>

#include "failure/operation_failure.h"
#include "store/store_error.h"

namespace merkbox::texts {

// The German sentence that tells the user why the store cannot be used, naming the file.
std::string storeErrorText(const store::StoreError& error);
// The same for any failure a step of the store reports; a failure that is no store error, which
// the command line never expects, says only that the step failed.
std::string failureText(const OperationFailure& failure);

// Where a store cannot be used, the way back: the newest backup generation that opens and the
// command that restores it, as a paragraph to follow the message; nothing without one.
std::string restoreHintText(const std::string& generation);

}  // namespace merkbox::texts
