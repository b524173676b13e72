#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace merkbox::store {

// How much work deriving a key from the master password costs (Argon2id).
struct KdfCost {
    unsigned long long passes = 0;
    std::size_t memoryBytes = 0;
    bool operator==(const KdfCost&) const = default;
};

// libsodium's MODERATE level: about 0.6 s per guess here, so a stolen store resists guessing.
KdfCost productionCost();

// What the master password protects. The password is never stored: the store keeps a verifier,
// which holds a random data key wrapped under the key derived from the password. The secret
// fields of the entries are sealed under the data key. The data key lives in guarded memory
// and is wiped when the vault is locked or destroyed.
class Vault {
  public:
    Vault();
    Vault(const Vault&) = delete;
    Vault& operator=(const Vault&) = delete;
    ~Vault();

    bool unlocked() const { return dataKey_ != nullptr; }

    // Whether a text is a verifier at all, as opposed to the "#" of a store without password.
    static bool isVerifier(std::string_view text);

    // Creates the data key for a store's first master password and returns its verifier.
    std::string create(std::string_view password);
    std::string create(std::string_view password, KdfCost cost);
    // Opens the verifier with the password; on success the vault holds the data key.
    bool unlock(std::string_view verifier, std::string_view password);
    // Whether the password opens the verifier; leaves the vault as it is.
    static bool opens(std::string_view verifier, std::string_view password);
    // The same data key wrapped under another password, for a password change.
    std::string rewrap(std::string_view password) const;
    std::string rewrap(std::string_view password, KdfCost cost) const;

    // Tests that check many passwords make their verifiers cheaply; the program never does.
    void setCostForTests(KdfCost cost) { cost_ = cost; }
    void lock();

    // Seals a secret field's text, bound to the field it belongs to; a fresh nonce every time.
    std::string seal(std::string_view text, int field) const;
    std::string unseal(std::string_view sealed, int field) const;

  private:
    unsigned char* dataKey_ = nullptr;
    KdfCost cost_ = productionCost();
};

// Leading and trailing blanks (the space character only) removed, as the password checks do.
std::string_view trimBlanks(std::string_view text);

}  // namespace merkbox::store
