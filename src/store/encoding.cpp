#include "store/encoding.h"

#include <sodium.h>

namespace merkbox::store {

namespace {

constexpr int kVariant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;

}  // namespace

std::string toBase64(const unsigned char* bytes, std::size_t size) {
    std::string text(sodium_base64_encoded_len(size, kVariant), '\0');
    sodium_bin2base64(text.data(), text.size(), bytes, size, kVariant);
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
                          &end, kVariant) != 0 ||
        end != text.data() + text.size()) {
        throw StoreError(cause, "", "bad base64");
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

}  // namespace merkbox::store
