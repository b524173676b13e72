#include "store/database_key.h"

#include <openssl/evp.h>
#include <sodium.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "secret/secret_memory.h"
#include "store/store_error.h"

namespace merkbox::store {

namespace {

// Stores written by earlier versions were keyed with this value, so it stays the default.
constexpr std::string_view kDefaultDatabasePassword = "ruth5071";

// SQLCipher 3's own derivation: PBKDF2-HMAC-SHA1 over the file's salt, a 256-bit key. Stores
// made with the password alone open with the key derived so.
constexpr std::size_t kDerivedKeyBytes = 32;

// Overwrites the variable's value where the environment keeps it, then removes it: unsetenv
// only unlinks the text, which stays in memory, on the stack for a value given at start.
void takeOutOfEnvironment(std::string_view name) {
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        if (text.size() > name.size() && text.starts_with(name) && text[name.size()] == '=') {
            secret::wipeBytes(*entry + name.size() + 1, text.size() - name.size() - 1);
        }
    }
    ::unsetenv(std::string(name).c_str());
}

enum class SaltRead { Whole, EmptyFile, Short };

SaltRead readSalt(const std::filesystem::path& file, DatabaseKey::Salt& salt) {
    std::ifstream in(file, std::ios::binary);
    in.read(reinterpret_cast<char*>(salt.data()), static_cast<std::streamsize>(salt.size()));
    const auto read = static_cast<std::size_t>(in.gcount());
    if (read == salt.size()) {
        return SaltRead::Whole;
    }
    return read == 0 && in.eof() ? SaltRead::EmptyFile : SaltRead::Short;
}

secret::SecretString toHex(const unsigned char* bytes, std::size_t size) {
    secret::SecretString hex(size * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), bytes, size);
    hex.pop_back();
    return hex;
}

}  // namespace

KeyText::~KeyText() {
    secret::wipe(text_);
}

DatabaseKey::DatabaseKey(std::string_view password) : password_(password) {}

DatabaseKey::DatabaseKey(std::string_view password, int derivationRounds)
    : password_(password), rounds_(derivationRounds) {}

DatabaseKey::DatabaseKey(const DatabaseKey& other)
    : password_(other.password_),
      forgotten_(other.forgotten_),
      rounds_(other.rounds_),
      keys_(other.keys_) {}

DatabaseKey& DatabaseKey::operator=(const DatabaseKey& other) {
    if (this != &other) {
        wipe();
        password_ = other.password_;
        forgotten_ = other.forgotten_;
        rounds_ = other.rounds_;
        keys_ = other.keys_;
    }
    return *this;
}

DatabaseKey::~DatabaseKey() {
    wipe();
}

DatabaseKey DatabaseKey::fromEnvironment() {
    const char* value = std::getenv(kDatabasePasswordVariable);
    DatabaseKey key(value == nullptr || *value == '\0' ? kDefaultDatabasePassword
                                                       : std::string_view(value));
    takeOutOfEnvironment(kDatabasePasswordVariable);
    return key;
}

KeyText DatabaseKey::keyFor(const std::filesystem::path& file) const {
    Salt salt{};
    switch (readSalt(file, salt)) {
        case SaltRead::Whole:
            return derivedKey(salt, file);
        case SaltRead::EmptyFile:
            randombytes_buf(salt.data(), salt.size());
            return derivedKey(salt, file);
        case SaltRead::Short:
            break;
    }
    if (forgotten_) {
        throw StoreError(StoreErrorCause::KeyForgotten, file, "no salt to find a derived key by");
    }
    return KeyText(password_);
}

void DatabaseKey::deriveFor(const std::filesystem::path& file) const {
    Salt salt{};
    if (readSalt(file, salt) == SaltRead::Whole) {
        derivedKey(salt, file);
    }
}

void DatabaseKey::forgetPassword() {
    secret::wipe(password_);
    // Released as well, so that not even the emptied buffer stays with the key.
    secret::SecretString().swap(password_);
    forgotten_ = true;
}

KeyText DatabaseKey::derivedKey(const Salt& salt, const std::filesystem::path& file) const {
    auto found = keys_.find(salt);
    if (found == keys_.end()) {
        if (forgotten_) {
            throw StoreError(StoreErrorCause::KeyForgotten, file,
                             "made with a salt not met before the password was forgotten");
        }
        unsigned char derived[kDerivedKeyBytes];
        if (PKCS5_PBKDF2_HMAC_SHA1(password_.data(), static_cast<int>(password_.size()),
                                   salt.data(), static_cast<int>(salt.size()), rounds_,
                                   static_cast<int>(sizeof derived), derived) != 1) {
            secret::wipeBytes(derived, sizeof derived);
            throw StoreError(StoreErrorCause::KeyDerivationFailed, file, "PBKDF2 refused");
        }
        found = keys_.emplace(salt, toHex(derived, sizeof derived)).first;
        secret::wipeBytes(derived, sizeof derived);
        ++derivations_;
    }
    // Built in place, so no copy of the key is left behind in a freed temporary.
    secret::SecretString text;
    text.reserve(found->second.size() + salt.size() * 2 + 3);
    text += "x'";
    text += found->second;
    text += toHex(salt.data(), salt.size());
    text += '\'';
    return KeyText(std::move(text));
}

int DatabaseKey::derivations() const {
    return derivations_;
}

void DatabaseKey::wipe() {
    secret::wipe(password_);
    for (auto& entry : keys_) {
        secret::wipe(entry.second);
    }
    keys_.clear();
}

}  // namespace merkbox::store
