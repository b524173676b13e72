#pragma once

#include <functional>
#include <string>

#include "ui/host.h"

namespace merkbox::password {

// Runs a write to the store. When the password record turns out to have been written meanwhile
// by another program, the write has stored nothing and this run's key can no longer write the
// file: the user is told why, and the program ends. Other failures reach the caller.
void endIfPasswordWrittenElsewhere(ui::Host& host, const std::function<void()>& write);

}  // namespace merkbox::password
