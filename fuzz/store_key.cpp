/*
 * Builds the fuzzer's database key once, on first use, for all callers.
 */
#include "store_key.h"

namespace merkbox::fuzz {

const store::DatabaseKey& databaseKey() {
    static const store::DatabaseKey key(kDatabasePassword, kFuzzKdfRounds);
    return key;
}

}  // namespace merkbox::fuzz
