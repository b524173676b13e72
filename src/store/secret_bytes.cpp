#include "store/secret_bytes.h"

#include <sodium.h>

#include <utility>

#include "store/store_error.h"

namespace merkbox::store {

void startSodium() {
    if (sodium_init() < 0) {
        throw StoreError(StoreErrorCause::Database, "", "libsodium cannot start");
    }
}

SecretBytes::SecretBytes(std::size_t size)
    : bytes_(static_cast<unsigned char*>(sodium_malloc(size))), size_(size) {
    if (bytes_ == nullptr) {
        throw StoreError(StoreErrorCause::Database, "", "no guarded memory");
    }
}

SecretBytes::SecretBytes(SecretBytes&& other) noexcept
    : bytes_(std::exchange(other.bytes_, nullptr)), size_(std::exchange(other.size_, 0)) {}

SecretBytes& SecretBytes::operator=(SecretBytes&& other) noexcept {
    if (this != &other) {
        sodium_free(bytes_);
        bytes_ = std::exchange(other.bytes_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

SecretBytes::~SecretBytes() {
    sodium_free(bytes_);
}

}  // namespace merkbox::store
