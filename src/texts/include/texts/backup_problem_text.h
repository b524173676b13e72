#pragma once

#include <string>

#include "store/store_error.h"

namespace merkbox::texts {

// The German sentences that tell why no backup of the store could be kept, naming the backup
// folder or the store, and what the user can do about it where there is something to do.
std::string backupProblemText(const store::StoreError& error);

// Whether the error is one of keeping a backup, which backupProblemText tells best.
bool isBackupProblem(const store::StoreError& error);

// The windows' notice, once the master password is given, that this start kept no backup.
std::string startWithoutBackupText(const store::StoreError& error);

}  // namespace merkbox::texts
