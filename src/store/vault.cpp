#include "store/vault.h"

#include <sodium.h>

#include <charconv>
#include <string>
#include <vector>

#include "store/store_error.h"

namespace merkbox::store {

namespace {

constexpr std::string_view kVerifierTag = "merkbox-v1";
constexpr std::string_view kSealTag = "merkbox-s1";
constexpr std::size_t kKeyBytes = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;
constexpr std::size_t kNonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t kTagBytes = crypto_aead_xchacha20poly1305_ietf_ABYTES;
constexpr std::size_t kSaltBytes = crypto_pwhash_SALTBYTES;
// Bounds for costs read back from a verifier: four times the production cost in passes and in
// memory. A dearer verifier would stall every try and is no verifier of this program.
constexpr unsigned long long kMaxPasses = 4 * crypto_pwhash_OPSLIMIT_MODERATE;
constexpr std::size_t kMaxMemoryBytes = 4 * std::size_t{crypto_pwhash_MEMLIMIT_MODERATE};

[[noreturn]] void fail(StoreErrorCause cause, const std::string& detail) {
    throw StoreError(cause, "", detail);
}

void ensureSodium() {
    if (sodium_init() < 0) {
        fail(StoreErrorCause::Database, "libsodium cannot start");
    }
}

// Key material in libsodium's guarded memory, wiped when it goes.
class SecretBytes {
  public:
    explicit SecretBytes(std::size_t size)
        : bytes_(static_cast<unsigned char*>(sodium_malloc(size))), size_(size) {
        if (bytes_ == nullptr) {
            fail(StoreErrorCause::Database, "no guarded memory");
        }
    }
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;
    ~SecretBytes() { sodium_free(bytes_); }

    unsigned char* data() const { return bytes_; }
    std::size_t size() const { return size_; }
    // Hands the bytes over to an owner that frees them with sodium_free.
    unsigned char* release() {
        unsigned char* bytes = bytes_;
        bytes_ = nullptr;
        return bytes;
    }

  private:
    unsigned char* bytes_;
    std::size_t size_;
};

std::string toBase64(const unsigned char* bytes, std::size_t size) {
    constexpr int variant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
    std::string text(sodium_base64_encoded_len(size, variant), '\0');
    sodium_bin2base64(text.data(), text.size(), bytes, size, variant);
    text.resize(text.size() - 1);  // the terminating zero
    return text;
}

std::vector<unsigned char> fromBase64(std::string_view text, StoreErrorCause cause) {
    if (text.empty()) {
        return {};
    }
    std::vector<unsigned char> bytes(text.size());
    std::size_t size = 0;
    const char* end = nullptr;
    if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &size,
                          &end, sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0 ||
        end != text.data() + text.size()) {
        fail(cause, "bad base64");
    }
    bytes.resize(size);
    return bytes;
}

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end - start));
        if (end == std::string_view::npos) {
            return parts;
        }
        start = end + 1;
    }
}

template <typename Number>
Number parseNumber(std::string_view text) {
    Number value{};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        fail(StoreErrorCause::Damaged, "bad number in the password verifier");
    }
    return value;
}

struct Verifier {
    KdfCost cost;
    std::vector<unsigned char> salt;
    std::vector<unsigned char> nonce;
    std::vector<unsigned char> wrapped;
    std::string header;  // the authenticated part before the nonce
};

std::string headerOf(const KdfCost& cost, const unsigned char* salt) {
    return std::string(kVerifierTag) + "$" + std::to_string(cost.passes) + "$" +
           std::to_string(cost.memoryBytes) + "$" + toBase64(salt, kSaltBytes);
}

Verifier parseVerifier(std::string_view text) {
    std::vector<std::string_view> parts = split(text, '$');
    if (parts.size() != 6 || parts[0] != kVerifierTag) {
        fail(StoreErrorCause::Damaged, "not a password verifier");
    }
    Verifier verifier;
    verifier.cost.passes = parseNumber<unsigned long long>(parts[1]);
    verifier.cost.memoryBytes = parseNumber<std::size_t>(parts[2]);
    verifier.salt = fromBase64(parts[3], StoreErrorCause::Damaged);
    verifier.nonce = fromBase64(parts[4], StoreErrorCause::Damaged);
    verifier.wrapped = fromBase64(parts[5], StoreErrorCause::Damaged);
    if (verifier.cost.passes < crypto_pwhash_OPSLIMIT_MIN || verifier.cost.passes > kMaxPasses ||
        verifier.cost.memoryBytes < crypto_pwhash_MEMLIMIT_MIN ||
        verifier.cost.memoryBytes > kMaxMemoryBytes || verifier.salt.size() != kSaltBytes ||
        verifier.nonce.size() != kNonceBytes || verifier.wrapped.size() != kKeyBytes + kTagBytes) {
        fail(StoreErrorCause::Damaged, "password verifier out of bounds");
    }
    verifier.header = headerOf(verifier.cost, verifier.salt.data());
    return verifier;
}

void deriveKey(SecretBytes& key, std::string_view password, const unsigned char* salt,
               const KdfCost& cost) {
    std::string_view trimmed = trimBlanks(password);
    const char* text = trimmed.empty() ? "" : trimmed.data();
    if (crypto_pwhash(key.data(), key.size(), text, trimmed.size(), salt, cost.passes,
                      cost.memoryBytes, crypto_pwhash_ALG_ARGON2ID13) != 0) {
        fail(StoreErrorCause::Database, "not enough memory to derive the key");
    }
}

// Unwraps the data key into `dataKey`; false when the password does not open the verifier.
bool unwrap(const Verifier& verifier, std::string_view password, SecretBytes& dataKey) {
    SecretBytes wrappingKey(kKeyBytes);
    deriveKey(wrappingKey, password, verifier.salt.data(), verifier.cost);
    unsigned long long size = 0;
    return crypto_aead_xchacha20poly1305_ietf_decrypt(
               dataKey.data(), &size, nullptr, verifier.wrapped.data(), verifier.wrapped.size(),
               reinterpret_cast<const unsigned char*>(verifier.header.data()),
               verifier.header.size(), verifier.nonce.data(), wrappingKey.data()) == 0 &&
           size == kKeyBytes;
}

std::string wrap(const unsigned char* dataKey, std::string_view password, const KdfCost& cost) {
    unsigned char salt[kSaltBytes];
    randombytes_buf(salt, sizeof salt);
    unsigned char nonce[kNonceBytes];
    randombytes_buf(nonce, sizeof nonce);
    SecretBytes wrappingKey(kKeyBytes);
    deriveKey(wrappingKey, password, salt, cost);
    const std::string header = headerOf(cost, salt);
    unsigned char wrapped[kKeyBytes + kTagBytes];
    unsigned long long size = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(
        wrapped, &size, dataKey, kKeyBytes, reinterpret_cast<const unsigned char*>(header.data()),
        header.size(), nullptr, nonce, wrappingKey.data());
    return header + "$" + toBase64(nonce, sizeof nonce) + "$" + toBase64(wrapped, sizeof wrapped);
}

std::string sealBinding(int field) {
    return std::string(kSealTag) + " field " + std::to_string(field);
}

}  // namespace

KdfCost productionCost() {
    return KdfCost{crypto_pwhash_OPSLIMIT_MODERATE, crypto_pwhash_MEMLIMIT_MODERATE};
}

std::string_view trimBlanks(std::string_view text) {
    std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        // Empty, but still pointing into the text: libsodium takes no null pointer.
        return text.substr(0, 0);
    }
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

Vault::Vault() {
    ensureSodium();
}

Vault::~Vault() {
    lock();
}

bool Vault::isVerifier(std::string_view text) {
    try {
        parseVerifier(text);
        return true;
    } catch (const StoreError&) {
        return false;
    }
}

std::string Vault::create(std::string_view password) {
    return create(password, cost_);
}

std::string Vault::create(std::string_view password, KdfCost cost) {
    SecretBytes dataKey(kKeyBytes);
    crypto_aead_xchacha20poly1305_ietf_keygen(dataKey.data());
    std::string verifier = wrap(dataKey.data(), password, cost);
    lock();
    dataKey_ = dataKey.release();
    return verifier;
}

bool Vault::unlock(std::string_view verifier, std::string_view password) {
    Verifier parsed = parseVerifier(verifier);
    SecretBytes dataKey(kKeyBytes);
    if (!unwrap(parsed, password, dataKey)) {
        return false;
    }
    lock();
    dataKey_ = dataKey.release();
    return true;
}

bool Vault::opens(std::string_view verifier, std::string_view password) {
    ensureSodium();
    Verifier parsed = parseVerifier(verifier);
    SecretBytes dataKey(kKeyBytes);
    return unwrap(parsed, password, dataKey);
}

std::string Vault::rewrap(std::string_view password) const {
    return rewrap(password, cost_);
}

std::string Vault::rewrap(std::string_view password, KdfCost cost) const {
    if (!unlocked()) {
        fail(StoreErrorCause::VaultLocked, "rewrap");
    }
    return wrap(dataKey_, password, cost);
}

void Vault::lock() {
    sodium_free(dataKey_);
    dataKey_ = nullptr;
}

std::string Vault::seal(std::string_view text, int field) const {
    if (!unlocked()) {
        fail(StoreErrorCause::VaultLocked, "seal");
    }
    std::vector<unsigned char> sealed(kNonceBytes + text.size() + kTagBytes);
    randombytes_buf(sealed.data(), kNonceBytes);
    const std::string binding = sealBinding(field);
    unsigned long long size = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(
        sealed.data() + kNonceBytes, &size, reinterpret_cast<const unsigned char*>(text.data()),
        text.size(), reinterpret_cast<const unsigned char*>(binding.data()), binding.size(),
        nullptr, sealed.data(), dataKey_);
    return std::string(kSealTag) + "$" + toBase64(sealed.data(), sealed.size());
}

std::string Vault::unseal(std::string_view sealed, int field) const {
    if (!unlocked()) {
        fail(StoreErrorCause::VaultLocked, "unseal");
    }
    std::vector<std::string_view> parts = split(sealed, '$');
    if (parts.size() != 2 || parts[0] != kSealTag) {
        fail(StoreErrorCause::SealBroken, "not a sealed value");
    }
    std::vector<unsigned char> bytes = fromBase64(parts[1], StoreErrorCause::SealBroken);
    if (bytes.size() < kNonceBytes + kTagBytes) {
        fail(StoreErrorCause::SealBroken, "sealed value too short");
    }
    std::string text(bytes.size() - kNonceBytes - kTagBytes, '\0');
    const std::string binding = sealBinding(field);
    unsigned long long size = 0;
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(
            reinterpret_cast<unsigned char*>(text.data()), &size, nullptr,
            bytes.data() + kNonceBytes, bytes.size() - kNonceBytes,
            reinterpret_cast<const unsigned char*>(binding.data()), binding.size(), bytes.data(),
            dataKey_) != 0) {
        fail(StoreErrorCause::SealBroken, "sealed value does not open");
    }
    return text;
}

}  // namespace merkbox::store
