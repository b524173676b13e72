#include "store/data_key.h"

#include <sodium.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "secret/secret_memory.h"
#include "store/encoding.h"
#include "store/store_error.h"

namespace merkbox::store {

namespace {

constexpr std::string_view kFirstSealTag = "merkbox-s1";
constexpr std::string_view kSealTag = "merkbox-s2";
constexpr std::size_t kNonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t kTagBytes = crypto_aead_xchacha20poly1305_ietf_ABYTES;
// Values are padded to multiples of this, so PINs and most account numbers take one block.
constexpr std::size_t kPaddingBlock = 32;

[[noreturn]] void broken(const char* detail) {
    throw StoreError(StoreErrorCause::SealBroken, "", detail);
}

// What a seal is bound to: its format, and for today's format the entry as well as the field.
std::string bindingOf(std::string_view tag, std::int64_t entry, int field) {
    if (tag == kFirstSealTag) {
        return std::string(kFirstSealTag) + " field " + std::to_string(field);
    }
    return std::string(kSealTag) + " entry " + std::to_string(entry) + " field " +
           std::to_string(field);
}

const unsigned char* asBytes(std::string_view text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

}  // namespace

DataKey DataKey::random() {
    startSodium();
    SecretBytes bytes(kDataKeyBytes);
    crypto_aead_xchacha20poly1305_ietf_keygen(bytes.data());
    return DataKey(std::move(bytes));
}

DataKey::DataKey(SecretBytes bytes) : bytes_(std::move(bytes)) {
    if (bytes_.size() != kDataKeyBytes) {
        throw StoreError(StoreErrorCause::Database, "", "a data key of the wrong size");
    }
}

std::string DataKey::seal(std::string_view text, std::int64_t entry, int field) const {
    // The padded copy of the plain value is wiped when it goes. It is not put in guarded memory:
    // each piece of that costs system calls, which made a password change take seconds at
    // 10,000 entries, and the value arrives in ordinary memory anyway.
    std::vector<unsigned char> padded(text.size() + kPaddingBlock);
    const secret::WipedOnExit wiped(padded);
    std::copy(text.begin(), text.end(), padded.data());
    std::size_t paddedSize = 0;
    if (sodium_pad(&paddedSize, padded.data(), text.size(), kPaddingBlock, padded.size()) != 0) {
        throw StoreError(StoreErrorCause::Database, "", "cannot pad a secret value");
    }
    std::vector<unsigned char> sealed(kNonceBytes + paddedSize + kTagBytes);
    randombytes_buf(sealed.data(), kNonceBytes);
    const std::string binding = bindingOf(kSealTag, entry, field);
    unsigned long long size = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(sealed.data() + kNonceBytes, &size, padded.data(),
                                               paddedSize, asBytes(binding), binding.size(),
                                               nullptr, sealed.data(), bytes());
    return std::string(kSealTag) + "$" + toBase64(sealed.data(), sealed.size());
}

std::string DataKey::unseal(std::string_view sealed, std::int64_t entry, int field) const {
    std::vector<std::string_view> parts = split(sealed, '$');
    if (parts.size() != 2 || (parts[0] != kSealTag && parts[0] != kFirstSealTag)) {
        broken("not a sealed value");
    }
    std::vector<unsigned char> bytes = fromBase64(parts[1], StoreErrorCause::SealBroken);
    if (bytes.size() < kNonceBytes + kTagBytes) {
        broken("sealed value too short");
    }
    std::string text(bytes.size() - kNonceBytes - kTagBytes, '\0');
    const std::string binding = bindingOf(parts[0], entry, field);
    unsigned long long size = 0;
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(
            reinterpret_cast<unsigned char*>(text.data()), &size, nullptr,
            bytes.data() + kNonceBytes, bytes.size() - kNonceBytes, asBytes(binding),
            binding.size(), bytes.data(), this->bytes()) != 0) {
        broken("sealed value does not open");
    }
    if (parts[0] == kSealTag) {
        std::size_t unpadded = 0;
        if (sodium_unpad(&unpadded, reinterpret_cast<const unsigned char*>(text.data()),
                         text.size(), kPaddingBlock) != 0) {
            // It opened: the text holds the plain value, which must not outlive the failure.
            secret::wipe(text);
            broken("sealed value badly padded");
        }
        // The padding holds nothing secret; only the value's bytes stay.
        text.resize(unpadded);
    }
    return text;
}

bool isFirstFormatSeal(std::string_view sealed) {
    return sealed.substr(0, kFirstFormatSealStart.size()) == kFirstFormatSealStart;
}

}  // namespace merkbox::store
