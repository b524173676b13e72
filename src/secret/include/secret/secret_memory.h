#pragma once

#include <cstddef>
#include <new>
#include <string>
#include <string_view>
#include <vector>

// Keeping secrets from lingering in memory once they are no longer needed: freeing memory or
// ending a function leaves what was there behind, for a memory dump to find. Every layer that
// holds a password or a plain value uses these.

namespace merkbox::secret {

// Overwrites bytes so that the compiler cannot leave it out as a dead store (sodium_memzero).
void wipeBytes(void* data, std::size_t size);

// Overwrites the text's whole buffer, not only what it holds now, then empties it. The buffer
// stays, so that a text put there next does not leave it behind unwiped.
void wipe(std::string& text);

// Puts the replacement into the text without leaving the old text in memory, whether or not
// the replacement fits into the old buffer.
void replaceWiping(std::string& text, std::string_view replacement);

// Overwrites a stretch of the stack below the caller's frame, where the functions it has
// called kept their locals, so that a password that passed through them does not stay there
// (sodium_stackzero).
void scrubStack();
// The same over a deeper stretch, for a caller below which whole libraries have run (the command
// line after a command, where SQLite's and the sealing's frames lie far below).
void scrubStack(std::size_t bytes);

// An allocator that wipes every block before it gives it back: a string grown past its buffer
// leaves no copy of its secret in the block it moved out of.
template <typename T>
struct WipingAllocator {
    using value_type = T;
    WipingAllocator() = default;
    template <typename U>
    explicit WipingAllocator(const WipingAllocator<U>& /*other*/) noexcept {}

    T* allocate(std::size_t count) { return static_cast<T*>(::operator new(count * sizeof(T))); }
    void deallocate(T* block, std::size_t count) noexcept {
        wipeBytes(block, count * sizeof(T));
        ::operator delete(block);
    }
    template <typename U>
    bool operator==(const WipingAllocator<U>& /*other*/) const noexcept {
        return true;
    }
};

// A text holding a secret: its memory is wiped whenever the string lets go of it. Its short
// texts live inside the object itself, which the owner wipes with wipe() before it goes.
using SecretString = std::basic_string<char, std::char_traits<char>, WipingAllocator<char>>;

// A vector whose blocks are wiped as it lets go of them: elements moved when it grows leave
// nothing behind, short texts kept inside string objects included.
template <typename T>
using WipedVector = std::vector<T, WipingAllocator<T>>;

// Overwrites a secret string's whole buffer and empties it, like wipe() above.
void wipe(SecretString& text);

// A copy of a secret for a moment, wiped when it goes.
class WipedText {
  public:
    WipedText() = default;
    explicit WipedText(std::string_view text) : text_(text) {}
    // Takes the text over and wipes what the moved-from string still holds.
    explicit WipedText(std::string&& text);
    WipedText(WipedText&& other) noexcept;
    WipedText(const WipedText&) = delete;
    WipedText& operator=(const WipedText&) = delete;
    WipedText& operator=(WipedText&&) = delete;
    ~WipedText() { wipe(text_); }

    const std::string& str() const { return text_; }

  private:
    std::string text_;
};

// Wipes a buffer of plain bytes however the scope is left.
template <typename Buffer>
class WipedOnExit {
  public:
    explicit WipedOnExit(Buffer& buffer) : buffer_(buffer) {}
    WipedOnExit(const WipedOnExit&) = delete;
    WipedOnExit& operator=(const WipedOnExit&) = delete;
    ~WipedOnExit() { wipeBytes(buffer_.data(), buffer_.size() * sizeof(*buffer_.data())); }

  private:
    Buffer& buffer_;
};

}  // namespace merkbox::secret
