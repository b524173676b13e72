/*
 * Lists the readable mappings from /proc/self/maps and reads each one through /proc/self/mem, in
 * chunks, into a private 1 MiB buffer. Each chunk is searched at every byte for the masked text,
 * at every stride up to 32, as UTF-8 and UTF-16, forwards and backwards. Chunks overlap, so a copy
 * cut by a chunk end is met whole in the next one. Findings are keyed by address, stride, encoding
 * and direction, so a copy seen twice is reported once.
 */
#include "support/memory_scan.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <tuple>
#include <utility>

namespace merkbox::testing {

namespace {

struct Mapping {
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
    std::string name;
};

std::vector<Mapping> readableMappings() {
    std::ifstream maps("/proc/self/maps");
    std::vector<Mapping> mappings;
    std::string line;
    while (std::getline(maps, line)) {
        std::istringstream fields(line);
        std::string range;
        std::string permissions;
        std::string offset;
        std::string device;
        std::string inode;
        // A line reads "start-end permissions offset device inode [path]"; only the path may be
        // missing.
        fields >> range >> permissions >> offset >> device >> inode;
        if (permissions.empty() || permissions[0] != 'r') {
            continue;
        }
        Mapping mapping;
        const std::size_t dash = range.find('-');
        mapping.start = std::stoull(range.substr(0, dash), nullptr, 16);
        mapping.end = std::stoull(range.substr(dash + 1), nullptr, 16);
        // The rest of the line is the name, spaces included; a mapping without one is called
        // anonymous.
        std::getline(fields >> std::ws, mapping.name);
        if (mapping.name.empty()) {
            mapping.name = "anonymous";
        }
        mappings.push_back(mapping);
    }
    return mappings;
}

// The scan reads into a mapping of its own, which it leaves out.
class ScanBuffer {
  public:
    static constexpr std::size_t kSize = std::size_t{1} << 20;

    // Every chunk lands here, so scanning this mapping would find the copies the scan itself made.
    ScanBuffer()
        : bytes_(static_cast<unsigned char*>(
              ::mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0))) {
        if (bytes_ == MAP_FAILED) {
            throw std::runtime_error("no memory for the scan");
        }
    }
    ScanBuffer(const ScanBuffer&) = delete;
    ScanBuffer& operator=(const ScanBuffer&) = delete;
    // The buffer may still hold text read from memory, so it is wiped before it is unmapped.
    ~ScanBuffer() {
        ::explicit_bzero(bytes_, kSize);
        ::munmap(bytes_, kSize);
    }

    unsigned char* data() const { return bytes_; }
    std::uintptr_t start() const { return reinterpret_cast<std::uintptr_t>(bytes_); }
    std::uintptr_t end() const { return start() + kSize; }

  private:
    unsigned char* bytes_;
};

// Copies kept in arrays of records, as an undo history keeps one character per command, lie
// apart at a fixed distance: every distance up to this many bytes is searched.
constexpr std::size_t kWidestStride = 32;

// Whether the text's characters start at the bytes, `stride` bytes apart, each as one byte
// (UTF-8) or as two with the high one zero (UTF-16); in their order, or from the last one back,
// as a history of deletions keeps them.
bool matchesAt(const unsigned char* bytes, const MaskedText& text, std::size_t stride, bool utf16,
               bool reversed) {
    // Character k is compared at bytes[k * stride]. When reversed, that byte holds character
    // size-1-k, so for "abc" at stride 4 the bytes at 0, 4 and 8 must be 'c', 'b', 'a'.
    const std::size_t size = text.size();
    for (std::size_t k = 0; k < size; ++k) {
        const std::size_t character = reversed ? size - 1 - k : k;
        if ((bytes[k * stride] ^ text.key[character]) != text.masked[character]) {
            return false;
        }
        if (utf16 && bytes[k * stride + 1] != 0) {
            return false;
        }
    }
    return true;
}

class Scan {
  public:
    explicit Scan(const MaskedText& text) : text_(text) {
        mem_ = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
        if (mem_ < 0) {
            throw std::runtime_error("cannot read /proc/self/mem");
        }
    }
    Scan(const Scan&) = delete;
    Scan& operator=(const Scan&) = delete;
    ~Scan() { ::close(mem_); }

    void range(std::uintptr_t from, std::uintptr_t to, const std::string& name) {
        // A match spans at most (size - 1) * 32 + 2 bytes, less than this overlap, so each new
        // chunk starts early enough to hold any copy the last one cut. For 8 characters the
        // overlap is 257 bytes and the widest match 226.
        const std::size_t overlap = text_.size() * kWidestStride + 1;
        for (std::uintptr_t at = from; at < to;) {
            const std::size_t wanted = std::min<std::uintptr_t>(ScanBuffer::kSize, to - at);
            const ssize_t got = ::pread(mem_, buffer_.data(), wanted, static_cast<off_t>(at));
            if (got <= 0) {
                return;  // unreadable from here on, as a guard page or device memory
            }
            search(static_cast<std::size_t>(got), at, name);
            // Stops past the end of the range, or after a read no longer than the overlap, which
            // would not move the start forward and would loop.
            if (static_cast<std::size_t>(got) <= overlap ||
                at + static_cast<std::size_t>(got) >= to) {
                return;
            }
            at += static_cast<std::size_t>(got) - overlap;
        }
    }

    const ScanBuffer& buffer() const { return buffer_; }

    std::vector<MemoryFinding> findings() const {
        std::vector<MemoryFinding> result;
        for (const auto& [address, finding] : found_) {
            result.push_back(finding);
        }
        return result;
    }

  private:
    void search(std::size_t size, std::uintptr_t address, const std::string& name) {
        const unsigned char* bytes = buffer_.data();
        // last is size - 1: the text must hold at least one character.
        const std::size_t last = text_.size() - 1;
        const auto first = static_cast<unsigned char>(text_.masked[0] ^ text_.key[0]);
        const auto final = static_cast<unsigned char>(text_.masked[last] ^ text_.key[last]);
        for (std::size_t i = 0; i < size; ++i) {
            for (const bool reversed : {false, true}) {
                if (bytes[i] != (reversed ? final : first)) {
                    continue;
                }
                for (std::size_t step = 1; step <= kWidestStride; ++step) {
                    // One byte apart cannot hold a UTF-16 character.
                    for (const bool utf16 : {false, true}) {
                        // The whole match must fit in what was read: for 4 characters at stride 3
                        // in UTF-16, that is 3 * 3 + 2 = 11 bytes from i.
                        if ((utf16 && step < 2) || i + last * step + (utf16 ? 2 : 1) > size) {
                            continue;
                        }
                        if (matchesAt(bytes + i, text_, step, utf16, reversed)) {
                            // A UTF-16 copy also matches as UTF-8 at the same stride. So "abc" in
                            // UTF-16 is reported both as UTF-16 and as UTF-8 with one character
                            // every 2 bytes.
                            found_.emplace(std::make_tuple(address + i, step, utf16, reversed),
                                           MemoryFinding{name, describe(step, utf16, reversed)});
                        }
                    }
                }
            }
        }
    }

    static std::string describe(std::size_t step, bool utf16, bool reversed) {
        std::string encoding = utf16 ? "UTF-16" : "UTF-8";
        // The natural width, 1 byte for UTF-8 and 2 for UTF-16, goes unmentioned. Step 8,
        // reversed, in UTF-8 reads "UTF-8, one character every 8 bytes, last character first".
        if (step != (utf16 ? 2u : 1u)) {
            encoding += ", one character every " + std::to_string(step) + " bytes";
        }
        if (reversed) {
            encoding += ", last character first";
        }
        return encoding;
    }

    const MaskedText& text_;
    ScanBuffer buffer_;
    int mem_ = -1;
    std::map<std::tuple<std::uintptr_t, std::size_t, bool, bool>, MemoryFinding> found_;
};

}  // namespace

std::vector<MemoryFinding> findInOwnMemory(const MaskedText& text) {
    // The scan, and so its buffer, exists before the maps are read, so the buffer's mapping is
    // among them and can be cut out.
    Scan scan(text);
    const std::vector<Mapping> mappings = readableMappings();
    for (const Mapping& mapping : mappings) {
        // The buffer may have been merged into a larger anonymous mapping.
        const ScanBuffer& buffer = scan.buffer();
        // Each mapping is scanned below the buffer and above it. A mapping [A, B) that contains
        // the buffer [S, E) gives [A, S) and [E, B); one wholly below or above gives one empty
        // range and itself whole.
        scan.range(mapping.start, std::min(mapping.end, std::max(mapping.start, buffer.start())),
                   mapping.name);
        scan.range(std::max(mapping.start, buffer.end()), mapping.end, mapping.name);
    }
    return scan.findings();
}

}  // namespace merkbox::testing
