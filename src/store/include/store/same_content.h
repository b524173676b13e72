#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "store/connection.h"
#include "store/database_key.h"

namespace merkbox::store {

// Why two stores differ, compared schema row by schema row and then every table's records in
// key order, value by value with their types; nothing when they hold the same.
std::optional<std::string> contentDifference(const Connection& one, const Connection& other);

// Checks that a copy of the store opens with the key, passes SQLite's full integrity check and
// holds the same schema and records; any failure is VerificationFailed, naming the copy.
void verifyCopyOf(const Connection& store, const std::filesystem::path& copy,
                  const DatabaseKey& key);

}  // namespace merkbox::store
