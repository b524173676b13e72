#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "store/store_error.h"

namespace merkbox::store {

// Bytes as the store's texts keep them: URL-safe base64 without padding.
std::string toBase64(const unsigned char* bytes, std::size_t size);
// Reads such base64 back; anything else fails with the given cause.
std::vector<unsigned char> fromBase64(std::string_view text, StoreErrorCause cause);

// The parts of a text between its separators, empty ones included.
std::vector<std::string_view> split(std::string_view text, char separator);

}  // namespace merkbox::store
