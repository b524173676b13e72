#pragma once

#include <functional>
#include <string>

#include "store/store_error.h"
#include "ui/host.h"

namespace merkbox::password {

// Whether the write failed because the password record was written meanwhile by another
// program: a failure that endIfPasswordWrittenElsewhere tells of and ends the program for.
bool passwordWrittenElsewhere(const store::StoreError& error);

// Runs a write to the store. When the password record turns out to have been written meanwhile
// by another program, the write has stored nothing and this run's key can no longer write the
// file: the user is told why, and the program ends. Other failures reach the caller.
void endIfPasswordWrittenElsewhere(ui::Host& host, const std::function<void()>& write);

}  // namespace merkbox::password
