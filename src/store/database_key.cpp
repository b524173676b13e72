#include "store/database_key.h"

#include <cstdlib>
#include <cstring>

namespace merkbox::store {

namespace {

// Stores written by earlier versions were keyed with this value, so it stays the default.
constexpr std::string_view kDefaultDatabasePassword = "ruth5071";

}  // namespace

DatabaseKey::DatabaseKey(std::string_view password) : password_(password) {}

DatabaseKey::DatabaseKey(const DatabaseKey& other) : password_(other.password_) {}

DatabaseKey& DatabaseKey::operator=(const DatabaseKey& other) {
    if (this != &other) {
        wipe();
        password_ = other.password_;
    }
    return *this;
}

DatabaseKey::~DatabaseKey() {
    wipe();
}

DatabaseKey DatabaseKey::fromEnvironment() {
    const char* value = std::getenv(kDatabasePasswordVariable);
    if (value == nullptr || *value == '\0') {
        return DatabaseKey(kDefaultDatabasePassword);
    }
    return DatabaseKey(value);
}

void DatabaseKey::wipe() {
    // explicit_bzero is not optimised away like a memset before destruction would be.
    explicit_bzero(password_.data(), password_.size());
    password_.clear();
}

}  // namespace merkbox::store
