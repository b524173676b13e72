#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "store/connection.h"

namespace merkbox::store {

// One stored value of an entry's secret field, as the file holds it.
struct StoredSecret {
    std::int64_t entry = 0;  // the entry's key, which its seals are bound to
    int field = 0;           // the position the record sets give the field
    bool isText = true;      // false for a blob, which no seal of this program is
    std::string value;
};

// Calls `visit` for every secret value stored, in table order; fields without a value hold no
// secret and are left out.
void forEachSecret(const Connection& connection,
                   const std::function<void(const StoredSecret& secret)>& visit);

// Whether any secret value is still sealed in the first format.
bool holdsFirstFormatSeals(const Connection& connection);

// Stores new values into entries' secret fields, each field through one prepared statement.
class SecretWriter {
  public:
    explicit SecretWriter(const Connection& connection);

    void replace(std::int64_t entry, int field, const std::string& value);

  private:
    Statement account_;
    Statement pin_;
};

}  // namespace merkbox::store
