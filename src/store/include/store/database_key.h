#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "secret/secret_memory.h"

namespace merkbox::store {

// A text that holds key material; it is wiped when it goes away.
class KeyText {
  public:
    explicit KeyText(secret::SecretString text) : text_(std::move(text)) {}
    KeyText(const KeyText&) = delete;
    KeyText& operator=(const KeyText&) = delete;
    ~KeyText();

    const char* data() const { return text_.data(); }
    int size() const { return static_cast<int>(text_.size()); }
    std::string_view view() const { return text_; }

  private:
    secret::SecretString text_;
};

// The password that encrypts the store file. It is a setting, not a constant: the environment
// variable MERKBOX_DB_PASSWORD, falling back to the value every existing store was made with.
// The text is wiped when the key goes away, or earlier by forgetPassword(), and is never printed.
//
// SQLCipher derives its page key from the password and the salt in the file's first bytes,
// which costs tens of milliseconds, and a start opens the store several times. So the key does
// the same derivation itself, once per salt, keeps each salt's key, and hands SQLCipher the
// derived key with its salt. Every file made from the store takes the store's salt, so one
// derivation opens them all.
class DatabaseKey {
  public:
    static constexpr std::size_t kSaltBytes = 16;
    using Salt = std::array<unsigned char, kSaltBytes>;

    // SQLCipher 3's own number of derivation rounds, which every store is made with.
    static constexpr int kDerivationRounds = 64000;

    explicit DatabaseKey(std::string_view password);
    // For stores made with other rounds (the fuzzer's corpus, which keeps each input cheap); a
    // connection hands SQLCipher the same rounds for files keyed with the password alone. The
    // program always takes the default.
    DatabaseKey(std::string_view password, int derivationRounds);
    DatabaseKey(const DatabaseKey& other);
    DatabaseKey& operator=(const DatabaseKey& other);
    ~DatabaseKey();

    // Takes MERKBOX_DB_PASSWORD out of the environment, its value overwritten, so that neither
    // the program's memory nor what it starts keeps it there; unset or empty selects the
    // built-in default.
    static DatabaseKey fromEnvironment();

    // What to give SQLCipher for the file: for an empty file (a store about to be made) the
    // derived key with a fresh random salt, for a file that holds a salt the derived key with
    // that salt, and for anything shorter the password itself, so SQLCipher judges the file.
    // A derivation that fails is a StoreError naming the file; so is, once the password is
    // forgotten, any file whose salt has no key derived yet (KeyForgotten).
    KeyText keyFor(const std::filesystem::path& file) const;
    // The derived key with the salt, as SQLCipher's raw key text x'<key><salt>'.
    KeyText rawKey(const Salt& salt) const { return derivedKey(salt, {}); }

    // Derives the key for the salt the file holds, while the password is still known, so that
    // the file opens after forgetPassword(). Nothing for a file without a whole salt, nor for one
    // that cannot be read: opening it reports that.
    void deriveFor(const std::filesystem::path& file) const;

    // Wipes the password: from now on only the salts met so far open. The program calls it once
    // its start has opened the store and dealt with its generations.
    void forgetPassword();
    bool passwordForgotten() const { return forgotten_; }

    int derivationRounds() const { return rounds_; }

    // How many times this key has run the derivation; each salt's result is kept.
    int derivations() const;

  private:
    KeyText derivedKey(const Salt& salt, const std::filesystem::path& file) const;
    void wipe();

    secret::SecretString password_;
    bool forgotten_ = false;
    int rounds_ = kDerivationRounds;
    // The derived keys in hex, by salt; each text is wiped when it goes.
    mutable std::map<Salt, secret::SecretString> keys_;
    mutable int derivations_ = 0;
};

inline constexpr const char* kDatabasePasswordVariable = "MERKBOX_DB_PASSWORD";

}  // namespace merkbox::store
