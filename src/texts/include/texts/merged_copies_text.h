#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace merkbox::texts {

// The message after the start has merged the sync tools' conflict copies of the store: how many
// entries came in and that the copies went into the backup folder; and for each copy that needs
// another master password, the command that merges it. Empty when there is nothing to tell.
std::string mergedCopiesText(std::size_t entriesCameIn, const std::vector<std::string>& merged,
                             const std::string& backupFolder,
                             const std::vector<std::string>& otherPassword);

// A file name as one word of a shell command: in single quotes, a quote inside written '\''.
std::string shellWord(const std::string& name);

}  // namespace merkbox::texts
