#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace merkbox::fuzz {

// What the first byte of an input asks for; the rest is read by that mode.
enum class Mode : std::uint8_t {
    // flags, master password, then the bytes of "Merkbox.mdb" as they are.
    StoreFile,
    // flags, master password, then a plain SQLite image that the fuzzer encrypts like SQLCipher.
    StoreImage,
    // flags, master password, then SQL texts run on a fresh store before it is opened.
    StoreScript,
    // password, then the verifier text.
    Verifier,
    // field, entry key, verifier, password, then the sealed text.
    Sealed,
};
inline constexpr std::uint8_t kModeCount = 5;

// What else the store's folder holds, and what the walk does besides reading.
namespace folder {
inline constexpr std::uint8_t kNoStore = 0x01;       // the store file is left out
inline constexpr std::uint8_t kStaleCopy = 0x02;     // an "XMerkbox.mdb" from an earlier run
inline constexpr std::uint8_t kLiveJournal = 0x04;   // a journal that starts with SQLite's magic
inline constexpr std::uint8_t kStaleJournal = 0x08;  // a journal without it
inline constexpr std::uint8_t kWrites = 0x10;        // add, change and delete an entry
inline constexpr std::uint8_t kBareScript = 0x20;    // a script starts from an empty database
}  // namespace folder

// Reads an input front to back; past its end every read yields zero or nothing, so any bytes
// make some input.
class InputReader {
  public:
    InputReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::uint8_t byte() { return offset_ < size_ ? data_[offset_++] : 0; }

    // Two bytes of length, low byte first, then that many bytes (fewer at the end).
    std::string_view text() {
        std::size_t length = byte();
        length |= std::size_t{byte()} << 8;
        return take(length);
    }

    std::string_view rest() { return take(size_ - offset_); }
    bool atEnd() const { return offset_ >= size_; }

  private:
    std::string_view take(std::size_t length) {
        length = length < size_ - offset_ ? length : size_ - offset_;
        std::string_view taken(reinterpret_cast<const char*>(data_ + offset_), length);
        offset_ += length;
        return taken;
    }

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t offset_ = 0;
};

// Writes inputs in the layout InputReader reads, for the seed corpus.
class InputWriter {
  public:
    InputWriter& byte(std::uint8_t value) {
        bytes_ += static_cast<char>(value);
        return *this;
    }
    InputWriter& mode(Mode value) { return byte(static_cast<std::uint8_t>(value)); }
    InputWriter& text(std::string_view value) {
        byte(static_cast<std::uint8_t>(value.size() & 0xff));
        byte(static_cast<std::uint8_t>(value.size() >> 8));
        bytes_ += value;
        return *this;
    }
    InputWriter& rest(std::string_view value) {
        bytes_ += value;
        return *this;
    }
    const std::string& bytes() const { return bytes_; }

  private:
    std::string bytes_;
};

}  // namespace merkbox::fuzz
