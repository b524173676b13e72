#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace merkbox::testing {

// SQLCipher 3's page format with its defaults: 1024-byte pages, each AES-256-CBC encrypted with
// its own IV and followed by an HMAC-SHA1 over the page and its number; the first 16 bytes of the
// file are the salt of the key derivation. Byte flips in an encrypted file only ever fail that
// HMAC, so the fuzzer and the tests of hostile stores write plain pages through this to give the
// store content that SQLCipher decrypts and SQLite then has to parse.
class PageCipher {
  public:
    static constexpr std::size_t kPageSize = 1024;

    // Derives the keys for a fixed salt once; rounds must match what SQLCipher uses to open.
    PageCipher(std::string_view password, int kdfRounds);

    // Pads the image to whole pages; page 1's SQLite header gives way to the salt.
    std::string encrypt(std::string_view image) const;
    // The plain image of a file SQLCipher wrote, or nothing if a page fails its HMAC.
    std::optional<std::string> decrypt(std::string_view file) const;

  private:
    struct Keys {
        std::array<unsigned char, 32> cipher{};
        std::array<unsigned char, 32> hmac{};
    };
    Keys derive(const unsigned char* salt) const;

    std::string password_;
    int kdfRounds_;
    std::array<unsigned char, 16> salt_{};
    Keys keys_;
};

// Writes a page size into the header of a plain image: big-endian at offset 16, where 65536 is
// written as 1.
void setHeaderPageSize(std::string& image, std::uint32_t size);

}  // namespace merkbox::testing
