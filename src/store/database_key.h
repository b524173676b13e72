#pragma once

#include <string>
#include <string_view>

namespace merkbox::store {

// The password that encrypts the store file. It is a setting, not a constant: the environment
// variable MERKBOX_DB_PASSWORD, falling back to the value every existing store was made with.
// The text is wiped when the key goes away and is never printed.
class DatabaseKey {
  public:
    explicit DatabaseKey(std::string_view password);
    DatabaseKey(const DatabaseKey& other);
    DatabaseKey& operator=(const DatabaseKey& other);
    ~DatabaseKey();

    // Reads MERKBOX_DB_PASSWORD; unset or empty selects the built-in default.
    static DatabaseKey fromEnvironment();

    const char* data() const { return password_.data(); }
    int size() const { return static_cast<int>(password_.size()); }

  private:
    void wipe();

    std::string password_;
};

inline constexpr const char* kDatabasePasswordVariable = "MERKBOX_DB_PASSWORD";

}  // namespace merkbox::store
