#pragma once

#include <string>
#include <string_view>

// Keeping secrets from lingering in memory once they are no longer needed: freeing memory or
// ending a function leaves what was there behind, for a memory dump to find.

namespace merkbox::ui {

// Overwrites the text's whole buffer, not only what it holds now, then empties it. The buffer
// stays, so that a text put there next does not leave it behind unwiped.
void wipe(std::string& text);

// Puts the replacement into the text without leaving the old text in memory, whether or not
// the replacement fits into the old buffer.
void replaceWiping(std::string& text, std::string_view replacement);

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

// Overwrites a stretch of the stack below the caller's frame, where the functions it has
// called kept their locals, so that a password that passed through them does not stay there.
void scrubStack();

}  // namespace merkbox::ui
