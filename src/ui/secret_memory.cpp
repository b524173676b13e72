#include "ui/secret_memory.h"

#include <cstring>

namespace merkbox::ui {

void wipe(std::string& text) {
    // Growing to the capacity never moves the buffer, and makes all of it the text's.
    text.resize(text.capacity());
    // explicit_bzero is not left out as a dead store would be.
    explicit_bzero(text.data(), text.size());
    text.clear();
}

void replaceWiping(std::string& text, std::string_view replacement) {
    wipe(text);
    text.assign(replacement);
}

WipedText::WipedText(std::string&& text) : text_(std::move(text)) {
    // A short text is copied out of the string itself rather than moved, and stays there.
    wipe(text);
}

WipedText::WipedText(WipedText&& other) noexcept : text_(std::move(other.text_)) {
    wipe(other.text_);
}

// Deeper than the password checks and the handlers around them reach; a few microseconds.
[[gnu::noinline]] void scrubStack() {
    constexpr std::size_t kBytes = std::size_t{64} * 1024;
    unsigned char area[kBytes];
    explicit_bzero(area, sizeof area);
}

}  // namespace merkbox::ui
