#pragma once

#include <cstddef>
#include <filesystem>

#include "secret/secret_memory.h"

namespace merkbox::cli {

// The most an import reads: far more than any keeper's export of a person's entries, and a
// bound for a file that never ends.
inline constexpr std::size_t kLongestImportMegabytes = 256;

// Reads the file to import whole, into wiping memory: a regular file only, so that a folder, a
// device such as /dev/zero or a pipe without a writer is refused at once instead of being read
// for ever. A CommandFailure says why it cannot be read.
secret::SecretString readImportFile(const std::filesystem::path& file);

}  // namespace merkbox::cli
