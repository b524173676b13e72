/*
 * Encrypts a plain SQLite database image page by page, and decrypts it back. Each page is
 * AES-256-CBC encrypted from its start, or from byte 16 on page 1, up to a 48-byte reserve at its
 * end. That reserve holds the page's IV and an HMAC-SHA1 over the encrypted bytes, the IV and the
 * page number. On page 1, the first 16 bytes hold the salt in place of the SQLite header.
 * encrypt() uses a fixed salt and fixed IVs; decrypt() takes the salt from the file and checks
 * each page's HMAC before decrypting it.
 */
#include "support/page_cipher.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace merkbox::testing {

namespace {

constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kIvBytes = 16;
constexpr std::size_t kHmacBytes = 20;
// IV and HMAC, rounded up to whole AES blocks.
constexpr std::size_t kReserve = 48;
constexpr std::size_t kIvOffset = PageCipher::kPageSize - kReserve;
constexpr std::size_t kHmacOffset = kIvOffset + kIvBytes;
constexpr unsigned char kHmacSaltMask = 0x3a;
constexpr int kHmacKdfRounds = 2;
constexpr std::string_view kSqliteHeader{"SQLite format 3\0", 16};

// Any fixed salt will do; it only has to differ from SQLite's own header.
constexpr unsigned char kFixedSalt[kSaltBytes] = {'m', 'e', 'r', 'k', 'b', 'o', 'x', ' ',
                                                  'f', 'u', 'z', 'z', 's', 'a', 'l', 't'};

unsigned char* bytes(std::string& text) {
    return reinterpret_cast<unsigned char*>(text.data());
}

void pbkdf2(const void* password, std::size_t size, const unsigned char* salt, int rounds,
            unsigned char* key) {
    // The salt is always kSaltBytes long and the key always 32 bytes, the AES-256 key size.
    if (PKCS5_PBKDF2_HMAC(static_cast<const char*>(password), static_cast<int>(size), salt,
                          kSaltBytes, rounds, EVP_sha1(), 32, key) != 1) {
        throw std::runtime_error("PBKDF2 failed");
    }
}

void hmacOf(const unsigned char* key, const unsigned char* data, std::size_t size,
            std::uint32_t page, unsigned char* out) {
    std::string message(reinterpret_cast<const char*>(data), size);
    // The page number follows the data as four bytes, low byte first: page 1 appends 01 00 00 00.
    for (int shift = 0; shift < 32; shift += 8) {
        message += static_cast<char>((page >> shift) & 0xff);
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (HMAC(EVP_sha1(), key, 32, bytes(message), message.size(), digest, &length) == nullptr ||
        length != kHmacBytes) {
        throw std::runtime_error("HMAC failed");
    }
    std::memcpy(out, digest, kHmacBytes);
}

void aes(bool encrypt, const unsigned char* key, const unsigned char* iv, const unsigned char* in,
         std::size_t size, unsigned char* out) {
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(),
                                                                            EVP_CIPHER_CTX_free);
    int written = 0;
    int last = 0;
    // Padding is off, so size must be whole 16-byte AES blocks and no final block is written.
    if (!context ||
        EVP_CipherInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, key, iv, encrypt ? 1 : 0) !=
            1 ||
        EVP_CIPHER_CTX_set_padding(context.get(), 0) != 1 ||
        EVP_CipherUpdate(context.get(), out, &written, in, static_cast<int>(size)) != 1 ||
        EVP_CipherFinal_ex(context.get(), out + written, &last) != 1) {
        throw std::runtime_error("AES failed");
    }
}

// Where a page's encrypted part starts: page 1 keeps the salt in front of it.
std::size_t startOf(std::uint32_t page) {
    return page == 1 ? kSaltBytes : 0;
}

}  // namespace

PageCipher::PageCipher(std::string_view password, int kdfRounds)
    : password_(password), kdfRounds_(kdfRounds) {
    std::memcpy(salt_.data(), kFixedSalt, kSaltBytes);
    keys_ = derive(salt_.data());
}

PageCipher::Keys PageCipher::derive(const unsigned char* salt) const {
    Keys keys;
    // The AES key comes from the password at kdfRounds_. The HMAC key comes from the AES key, with
    // each salt byte XORed with kHmacSaltMask, in kHmacKdfRounds rounds.
    pbkdf2(password_.data(), password_.size(), salt, kdfRounds_, keys.cipher.data());
    unsigned char hmacSalt[kSaltBytes];
    for (std::size_t i = 0; i < kSaltBytes; ++i) {
        hmacSalt[i] = salt[i] ^ kHmacSaltMask;
    }
    pbkdf2(keys.cipher.data(), keys.cipher.size(), hmacSalt, kHmacKdfRounds, keys.hmac.data());
    return keys;
}

std::string PageCipher::encrypt(std::string_view image) const {
    // Rounds up: a partial last page is padded with zeros, and an empty image gives an empty file.
    const std::size_t pages = (image.size() + kPageSize - 1) / kPageSize;
    std::string plain(image);
    plain.resize(pages * kPageSize, '\0');
    std::string file(plain.size(), '\0');
    for (std::size_t index = 0; index < pages; ++index) {
        const auto page = static_cast<std::uint32_t>(index + 1);
        unsigned char* in = bytes(plain) + index * kPageSize;
        unsigned char* out = bytes(file) + index * kPageSize;
        const std::size_t start = startOf(page);
        // A fixed IV per page keeps an input's file, and so its run, the same every time.
        for (std::size_t i = 0; i < kIvBytes; ++i) {
            // Page 1 gets 31, 32, ... 46 and page 2 gets 62 ... 77, each byte taken modulo 256.
            out[kIvOffset + i] = static_cast<unsigned char>(page * 31 + i);
        }
        // The plain page's reserve is not encrypted, and on page 1 neither are its first 16 bytes,
        // which the salt replaces. The 12 reserve bytes after the HMAC stay zero.
        aes(true, keys_.cipher.data(), out + kIvOffset, in + start, kIvOffset - start, out + start);
        hmacOf(keys_.hmac.data(), out + start, kHmacOffset - start, page, out + kHmacOffset);
        if (page == 1) {
            std::memcpy(out, salt_.data(), kSaltBytes);
        }
    }
    return file;
}

std::optional<std::string> PageCipher::decrypt(std::string_view file) const {
    if (file.size() < kPageSize || file.size() % kPageSize != 0) {
        return std::nullopt;
    }
    std::string encrypted(file);
    // Keys come from the file's own salt, but with this object's password and rounds.
    const Keys keys = derive(bytes(encrypted));
    std::string plain(encrypted.size(), '\0');
    for (std::size_t index = 0; index < encrypted.size() / kPageSize; ++index) {
        const auto page = static_cast<std::uint32_t>(index + 1);
        unsigned char* in = bytes(encrypted) + index * kPageSize;
        unsigned char* out = bytes(plain) + index * kPageSize;
        const std::size_t start = startOf(page);
        unsigned char expected[kHmacBytes];
        hmacOf(keys.hmac.data(), in + start, kHmacOffset - start, page, expected);
        // A mismatch on any page, as from another password, salt or round count, rejects the whole
        // file.
        if (std::memcmp(expected, in + kHmacOffset, kHmacBytes) != 0) {
            return std::nullopt;
        }
        aes(false, keys.cipher.data(), in + kIvOffset, in + start, kIvOffset - start, out + start);
        if (page == 1) {
            // The salt's 16 bytes are replaced by the header SQLite expects; every page's reserve
            // stays zero.
            std::memcpy(out, kSqliteHeader.data(), kSqliteHeader.size());
        }
    }
    return plain;
}

void setHeaderPageSize(std::string& image, std::uint32_t size) {
    // Bytes 16 and 17 of the header take the size as SQLite reads it, big-endian with 1 standing
    // for 65536: 4096 writes 0x10, 0x00 and 65536 writes 0x00, 0x01.
    image.at(16) = static_cast<char>((size >> 8) & 0xff);
    image.at(17) = static_cast<char>((size >> 16) & 0xff);
}

}  // namespace merkbox::testing
