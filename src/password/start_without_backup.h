#pragma once

#include "session/session.h"
#include "ui/host.h"

namespace merkbox::password {

// Tells, in one message, that this start kept no backup of the store and why, where that is so:
// once the master password is given and before the main window takes input, so that the user
// learns it before going on to change anything. Said once a run.
void tellOfStartWithoutBackup(ui::Host& host, session::Session& session);

}  // namespace merkbox::password
