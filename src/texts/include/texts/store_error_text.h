#pragma once

#include <string>

#include "store/store_error.h"

namespace merkbox::texts {

// The German sentence that tells the user why the store cannot be used, naming the file.
std::string storeErrorText(const store::StoreError& error);

}  // namespace merkbox::texts
