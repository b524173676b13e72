#pragma once

#include <string>

#include "session/session.h"
#include "store/store_error.h"

namespace merkbox::texts {

// The question a start asks where its store does not open and a generation can take its place:
// what is wrong with the store, the generation with its date and entries, the master password
// that opens it, what becomes of the store, and the command that restores it later.
std::string restoreQuestionText(const store::StoreError& failure,
                                const session::BackupInfo& backup);

// Why the restore asked for at the start did not happen, with the store left as it was; the
// reason is a sentence of its own.
std::string restoreFailedText(const std::string& generation, const std::string& reason);
// The reason where the generation itself was refused.
std::string restoreRefusalText(session::RestoreResult result);

}  // namespace merkbox::texts
