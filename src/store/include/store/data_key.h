#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "store/secret_bytes.h"

namespace merkbox::store {

inline constexpr std::size_t kDataKeyBytes = 32;

// The random key under which the entries' secrets are sealed and the list of entries is
// authenticated. The master password only wraps it (see the verifier); every password change
// makes a new one.
class DataKey {
  public:
    // A fresh random key.
    static DataKey random();
    // Takes over key bytes unwrapped from a verifier; they must be kDataKeyBytes long.
    explicit DataKey(SecretBytes bytes);

    // Seals a secret field's text: padded to whole blocks, so that the stored length does not
    // tell a short PIN from a longer one, and bound to the entry's key and the field, so that a
    // seal copied to another entry or field does not open. A fresh nonce every time.
    std::string seal(std::string_view text, std::int64_t entry, int field) const;
    // Opens a sealed value of today's format or of the first one (bound to the field only);
    // SealBroken when it does not open.
    std::string unseal(std::string_view sealed, std::int64_t entry, int field) const;

    // The key itself, for wrapping it under the master password and deriving subkeys.
    const unsigned char* bytes() const { return bytes_.data(); }

  private:
    SecretBytes bytes_;
};

// How a value sealed in the first format begins; the first unlock migrates such values.
inline constexpr std::string_view kFirstFormatSealStart = "merkbox-s1$";
bool isFirstFormatSeal(std::string_view sealed);

}  // namespace merkbox::store
