#pragma once

#include <filesystem>

namespace merkbox::store {

// Creates an empty file readable and writable by its owner only; fails if it exists. SQLite
// gives its journals the mode of the database file, so they stay private as well.
void createPrivateFile(const std::filesystem::path& file);

// Flushes a file's content, or a folder's entries, to the disk.
void flushFile(const std::filesystem::path& file);
void flushDirectoryOf(const std::filesystem::path& file);

}  // namespace merkbox::store
