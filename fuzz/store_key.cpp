#include "store_key.h"

#include <sqlite3.h>

#include <string>

#include "fuzz_checks.h"

namespace merkbox::fuzz {

void useFuzzKdfRounds() {
    // SQLCipher keeps the rounds for new connections process-wide, set through any connection.
    static const bool done = [] {
        sqlite3* settings = nullptr;
        const std::string pragma =
            "PRAGMA cipher_default_kdf_iter = " + std::to_string(kFuzzKdfRounds);
        const bool set =
            sqlite3_open(":memory:", &settings) == SQLITE_OK &&
            sqlite3_exec(settings, pragma.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close(settings);
        return set;
    }();
    if (!done) {
        broken("SQLCipher takes its default key derivation rounds");
    }
}

const store::DatabaseKey& databaseKey() {
    static const store::DatabaseKey key(kDatabasePassword, kFuzzKdfRounds);
    return key;
}

}  // namespace merkbox::fuzz
