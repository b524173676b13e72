#pragma once

#include <filesystem>

namespace merkbox::store {

// Creates an empty file readable and writable by its owner only; fails if it exists. SQLite
// gives its journals the mode of the database file, so they stay private as well.
void createPrivateFile(const std::filesystem::path& file);

// Copies a file's bytes into a new file private to its owner (see createPrivateFile) and flushes
// it; a full disk is DiskFull. Never for a file SQLite has open in this process: closing any
// descriptor of a file drops every POSIX lock the process holds on it, SQLite's included.
void copyPrivateFile(const std::filesystem::path& from, const std::filesystem::path& to);

// Flushes a file's content, or a folder's entries, to the disk.
void flushFile(const std::filesystem::path& file);
void flushDirectoryOf(const std::filesystem::path& file);

}  // namespace merkbox::store
