#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace merkbox::testing {

// A text to look for in this process's memory, kept XOR-masked so that looking for it does not
// put it there: it is never whole in memory, each byte is unmasked only to be compared.
struct MaskedText {
    std::vector<unsigned char> masked;
    std::vector<unsigned char> key;

    std::size_t size() const { return masked.size(); }
    char at(std::size_t i) const { return static_cast<char>(masked[i] ^ key[i]); }
};

// Where a copy of the text lies: the mapping as /proc/self/maps names it ("[heap]", "[stack]",
// a file, or "anonymous") and the encoding it was found in.
struct MemoryFinding {
    std::string mapping;
    std::string encoding;
    bool operator==(const MemoryFinding&) const = default;
};

// Reads every readable mapping of this process through /proc/self/mem, skipping what cannot be
// read, and reports each copy of the text in UTF-8 and in UTF-16 (little-endian): whole, and
// spread out with its characters at any fixed distance of up to 32 bytes, as an array of records
// holding one character each keeps it, in its order and from the last character back. The text must
// be ASCII, so that its UTF-16 form is each byte followed by a zero.
std::vector<MemoryFinding> findInOwnMemory(const MaskedText& text);

}  // namespace merkbox::testing
