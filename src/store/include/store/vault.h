#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "store/data_key.h"
#include "store/verifier.h"

namespace merkbox::store {

// What the master password protects. The password is never stored: the store keeps a verifier,
// which holds a random data key wrapped under the key derived from the password. The secret
// fields of the entries are sealed under the data key, and the list of entries is authenticated
// with it. While unlocked, the vault holds the data key and the verifier it came from, so that
// every write can make sure that the store still holds that verifier.
class Vault {
  public:
    Vault();

    bool unlocked() const { return key_.has_value(); }

    // Whether a password record's text holds a verifier at all, as opposed to the "#" of a store
    // without password or a damaged text.
    static bool isVerifier(std::string_view text);

    // Opens the verifier of a password record's text with the password; on success the vault
    // holds the data key and remembers the verifier.
    bool unlock(std::string_view text, std::string_view password);
    // Whether the password opens the verifier of a password record's text; leaves the vault as
    // it is.
    static bool opens(std::string_view text, std::string_view password);

    // Holds a data key and its verifier, once the store holds them.
    void adopt(DataKey key, std::string verifier);
    // Goes on with the same key under another verifier, once the store holds it.
    void replaceVerifier(std::string verifier);
    void lock();

    // The data key; VaultLocked while locked.
    const DataKey& key() const;
    // The verifier this run unlocked, created or wrote last.
    const std::string& verifier() const { return verifier_; }

    // The cost at which this run makes verifiers: the production cost in the program.
    KdfCost cost() const { return cost_; }
    // Tests that check many passwords make their verifiers cheaply; the program never does.
    void setCostForTests(KdfCost cost) { cost_ = cost; }

  private:
    std::optional<DataKey> key_;
    std::string verifier_;
    KdfCost cost_ = productionCost();
};

}  // namespace merkbox::store
