#pragma once

#include <string_view>

#include "session/session.h"
#include "ui/host.h"

namespace merkbox::password {

// Once the master password is given at the start: merges the sync tools' conflict copies of the
// store that open with it (see session::Session::mergeConflictCopies) and tells in one message
// what came in and where the copies went, and which copies need another password.
void mergeCopiesAtStart(ui::Host& host, session::Session& session, std::string_view password);

}  // namespace merkbox::password
