#include "store/verifier.h"

#include <sodium.h>

#include <charconv>
#include <utility>
#include <vector>

#include "store/encoding.h"
#include "store/store_error.h"

namespace merkbox::store {

namespace {

// Today's verifiers always go with a list MAC; those of the first format came from stores made
// before it. The tag is authenticated with the rest of the header.
constexpr std::string_view kVerifierTag = "merkbox-v2";
constexpr std::string_view kFirstFormatVerifierTag = "merkbox-v1";
constexpr std::string_view kListMacTag = "l1.";
constexpr std::size_t kListMacBytes = 32;
constexpr std::size_t kNonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t kTagBytes = crypto_aead_xchacha20poly1305_ietf_ABYTES;
constexpr std::size_t kSaltBytes = crypto_pwhash_SALTBYTES;
constexpr unsigned long long kCeilingFactor = 4;

[[noreturn]] void damaged(const std::string& detail) {
    throw StoreError(StoreErrorCause::Damaged, "", detail);
}

template <typename Number>
Number parseNumber(std::string_view text) {
    Number value{};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        damaged("bad number in the password verifier");
    }
    return value;
}

struct Verifier {
    bool firstFormat = false;
    KdfCost cost;
    std::vector<unsigned char> salt;
    std::vector<unsigned char> nonce;
    std::vector<unsigned char> wrapped;
    std::string header;  // the authenticated part before the nonce
};

std::string headerOf(std::string_view tag, const KdfCost& cost, const unsigned char* salt) {
    return std::string(tag) + "$" + std::to_string(cost.passes) + "$" +
           std::to_string(cost.memoryBytes) + "$" + toBase64(salt, kSaltBytes);
}

Verifier parseVerifier(const std::vector<std::string_view>& parts) {
    if (parts.size() != 6 || (parts[0] != kVerifierTag && parts[0] != kFirstFormatVerifierTag)) {
        damaged("not a password verifier");
    }
    Verifier verifier;
    verifier.firstFormat = parts[0] == kFirstFormatVerifierTag;
    verifier.cost.passes = parseNumber<unsigned long long>(parts[1]);
    verifier.cost.memoryBytes = parseNumber<std::size_t>(parts[2]);
    verifier.salt = fromBase64(parts[3], StoreErrorCause::Damaged);
    verifier.nonce = fromBase64(parts[4], StoreErrorCause::Damaged);
    verifier.wrapped = fromBase64(parts[5], StoreErrorCause::Damaged);
    const KdfCost ceiling = costCeiling();
    if (verifier.cost.passes < crypto_pwhash_OPSLIMIT_MIN ||
        verifier.cost.passes > ceiling.passes ||
        verifier.cost.memoryBytes < crypto_pwhash_MEMLIMIT_MIN ||
        verifier.cost.memoryBytes > ceiling.memoryBytes || verifier.salt.size() != kSaltBytes ||
        verifier.nonce.size() != kNonceBytes ||
        verifier.wrapped.size() != kDataKeyBytes + kTagBytes) {
        damaged("password verifier out of bounds");
    }
    verifier.header = headerOf(parts[0], verifier.cost, verifier.salt.data());
    return verifier;
}

Verifier parseVerifier(std::string_view text) {
    return parseVerifier(split(text, '$'));
}

void deriveKey(SecretBytes& key, std::string_view password, const unsigned char* salt,
               const KdfCost& cost) {
    std::string_view trimmed = trimBlanks(password);
    const char* text = trimmed.empty() ? "" : trimmed.data();
    if (crypto_pwhash(key.data(), key.size(), text, trimmed.size(), salt, cost.passes,
                      cost.memoryBytes, crypto_pwhash_ALG_ARGON2ID13) != 0) {
        throw StoreError(StoreErrorCause::Database, "", "not enough memory to derive the key");
    }
}

}  // namespace

KdfCost productionCost() {
    return KdfCost{crypto_pwhash_OPSLIMIT_MODERATE, crypto_pwhash_MEMLIMIT_MODERATE};
}

KdfCost costCeiling() {
    const KdfCost production = productionCost();
    return KdfCost{kCeilingFactor * production.passes,
                   static_cast<std::size_t>(kCeilingFactor) * production.memoryBytes};
}

PasswordRecord parsePasswordRecord(std::string_view text) {
    std::vector<std::string_view> parts = split(text, '$');
    PasswordRecord record;
    if (parts.size() == 7) {
        const std::string_view mac = parts.back();
        if (mac.substr(0, kListMacTag.size()) != kListMacTag) {
            damaged("not a list MAC");
        }
        std::vector<unsigned char> bytes =
            fromBase64(mac.substr(kListMacTag.size()), StoreErrorCause::Damaged);
        if (bytes.size() != kListMacBytes) {
            damaged("list MAC of the wrong size");
        }
        record.listMac = std::string(bytes.begin(), bytes.end());
        parts.pop_back();
        text = text.substr(0, text.size() - mac.size() - 1);
    }
    parseVerifier(parts);
    record.verifier = std::string(text);
    return record;
}

std::string passwordRecordText(std::string_view verifier, std::string_view listMac) {
    return std::string(verifier) + "$" + std::string(kListMacTag) +
           toBase64(reinterpret_cast<const unsigned char*>(listMac.data()), listMac.size());
}

std::string wrapDataKey(const DataKey& key, std::string_view password, KdfCost cost) {
    startSodium();
    unsigned char salt[kSaltBytes];
    randombytes_buf(salt, sizeof salt);
    unsigned char nonce[kNonceBytes];
    randombytes_buf(nonce, sizeof nonce);
    SecretBytes wrappingKey(kDataKeyBytes);
    deriveKey(wrappingKey, password, salt, cost);
    const std::string header = headerOf(kVerifierTag, cost, salt);
    unsigned char wrapped[kDataKeyBytes + kTagBytes];
    unsigned long long size = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(
        wrapped, &size, key.bytes(), kDataKeyBytes,
        reinterpret_cast<const unsigned char*>(header.data()), header.size(), nullptr, nonce,
        wrappingKey.data());
    return header + "$" + toBase64(nonce, sizeof nonce) + "$" + toBase64(wrapped, sizeof wrapped);
}

std::optional<DataKey> unwrapDataKey(std::string_view verifier, std::string_view password) {
    startSodium();
    const Verifier parsed = parseVerifier(verifier);
    SecretBytes wrappingKey(kDataKeyBytes);
    deriveKey(wrappingKey, password, parsed.salt.data(), parsed.cost);
    SecretBytes key(kDataKeyBytes);
    unsigned long long size = 0;
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(
            key.data(), &size, nullptr, parsed.wrapped.data(), parsed.wrapped.size(),
            reinterpret_cast<const unsigned char*>(parsed.header.data()), parsed.header.size(),
            parsed.nonce.data(), wrappingKey.data()) != 0 ||
        size != kDataKeyBytes) {
        return std::nullopt;
    }
    return DataKey(std::move(key));
}

KdfCost costOf(std::string_view verifier) {
    return parseVerifier(verifier).cost;
}

bool isFirstFormatVerifier(std::string_view verifier) {
    return parseVerifier(verifier).firstFormat;
}

std::string_view trimBlanks(std::string_view text) {
    std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        // Empty, but still pointing into the text: libsodium takes no null pointer.
        return text.substr(0, 0);
    }
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace merkbox::store
