#include "secret/secret_memory.h"

#include <sodium.h>

#include <utility>

namespace merkbox::secret {

void wipeBytes(void* data, std::size_t size) {
    if (data != nullptr && size > 0) {
        sodium_memzero(data, size);
    }
}

namespace {

template <typename Text>
void wipeWholeBuffer(Text& text) {
    // Growing to the capacity never moves the buffer, and makes all of it the text's.
    text.resize(text.capacity());
    wipeBytes(text.data(), text.size());
    text.clear();
}

}  // namespace

void wipe(std::string& text) {
    wipeWholeBuffer(text);
}

void wipe(SecretString& text) {
    wipeWholeBuffer(text);
}

void replaceWiping(std::string& text, std::string_view replacement) {
    wipe(text);
    text.assign(replacement);
}

void scrubStack() {
    // Deeper than the password checks and the handlers around them reach; a few microseconds.
    constexpr std::size_t kBytes = std::size_t{64} * 1024;
    sodium_stackzero(kBytes);
}

void scrubStack(std::size_t bytes) {
    sodium_stackzero(bytes);
}

WipedText::WipedText(std::string&& text) : text_(std::move(text)) {
    // A short text is copied out of the string itself rather than moved, and stays there.
    wipe(text);
}

WipedText::WipedText(WipedText&& other) noexcept : text_(std::move(other.text_)) {
    wipe(other.text_);
}

}  // namespace merkbox::secret
