#pragma once

#include <string_view>

#include "store/database_key.h"

namespace merkbox::fuzz {

// The program's default database password, which the stores of the corpus are made with.
inline constexpr std::string_view kDatabasePassword = "ruth5071";

// SQLCipher 3 derives each connection's key with 64000 rounds of PBKDF2, and a start-up opens
// four connections: under the sanitizers that is most of a second per input. The fuzzer and its
// corpus use a few rounds instead; the store code takes them from the key, both for the key it
// derives itself and for a file SQLCipher derives from the password. Nothing else in the store
// code depends on it.
inline constexpr int kFuzzKdfRounds = 4;

const store::DatabaseKey& databaseKey();

}  // namespace merkbox::fuzz
