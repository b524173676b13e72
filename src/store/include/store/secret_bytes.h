#pragma once

#include <cstddef>

namespace merkbox::store {

// Starts libsodium once; everything that seals, wraps or derives a key needs it first.
void startSodium();

// Key material in libsodium's guarded memory, wiped when it goes.
class SecretBytes {
  public:
    explicit SecretBytes(std::size_t size);
    SecretBytes(SecretBytes&& other) noexcept;
    SecretBytes& operator=(SecretBytes&& other) noexcept;
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;
    ~SecretBytes();

    unsigned char* data() const { return bytes_; }
    std::size_t size() const { return size_; }

  private:
    unsigned char* bytes_;
    std::size_t size_;
};

}  // namespace merkbox::store
