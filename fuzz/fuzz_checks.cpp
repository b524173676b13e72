#include "fuzz_checks.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace merkbox::fuzz {

namespace {

template <typename Number>
bool readNumber(std::string_view text, Number& value) {
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

}  // namespace

void broken(const char* promise) {
    std::fprintf(stderr, "store fuzzer: broken promise: %s\n", promise);
    std::abort();
}

bool isCheapVerifier(std::string_view verifier) {
    // tag $ passes $ memory $ salt $ nonce $ wrapped key, and the list MAC after it in stores
    // made since the MAC
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t end = verifier.find('$', start);
        parts.push_back(verifier.substr(start, end - start));
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    unsigned long long passes = 0;
    std::size_t memory = 0;
    return (parts.size() == 6 || parts.size() == 7) && readNumber(parts[1], passes) &&
           readNumber(parts[2], memory) && passes <= kDearestCost.passes &&
           memory <= kDearestCost.memoryBytes;
}

}  // namespace merkbox::fuzz
