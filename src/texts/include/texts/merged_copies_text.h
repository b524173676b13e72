#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "session/session.h"

namespace merkbox::texts {

// The message after the start has looked at the sync tools' conflict copies of the store: how
// many entries came in and that the merged copies went into the backup folder; for each copy
// that needs another master password, the command that merges it; and each copy that could not
// be merged or moved. Empty when there is nothing to tell.
std::string mergedCopiesText(const session::ConflictCopies& copies);

// A file name as one word of a shell command: in single quotes, a quote inside written '\''.
std::string shellWord(const std::string& name);

}  // namespace merkbox::texts
