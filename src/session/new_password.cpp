/*
 * Checks a new master password typed twice and counts its length the way the password boxes do.
 * The cheap comparisons run first; the UTF-8 decoding runs only once both entries match.
 */
#include "session/new_password.h"

#include <cstdint>

#include "store/schema.h"

namespace merkbox::session {

std::optional<int> lengthAsTyped(std::string_view text) {
    int units = 0;
    std::size_t index = 0;
    while (index < text.size()) {
        const auto lead = static_cast<unsigned char>(text[index]);
        std::size_t extra = 0;
        std::uint32_t point = 0;
        if (lead == 0) {
            return std::nullopt;
        }
        if (lead < 0x80) {
            point = lead;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1;
            point = lead & 0x1Fu;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2;
            point = lead & 0x0Fu;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3;
            point = lead & 0x07u;
        } else {
            return std::nullopt;
        }
        // Example: for "a\xE2\x82", index 1 plus 2 extra bytes reaches the size 3, so the cut-off
        // sequence is refused.
        if (index + extra >= text.size()) {
            return std::nullopt;
        }
        for (std::size_t next = 1; next <= extra; ++next) {
            const auto byte = static_cast<unsigned char>(text[index + next]);
            if ((byte & 0xC0u) != 0x80u) {
                return std::nullopt;
            }
            point = (point << 6u) | (byte & 0x3Fu);
        }
        // Overlong forms, surrogates and points past Unicode are no text.
        const bool overlong = (extra == 2 && point < 0x800) || (extra == 3 && point < 0x10000);
        if (overlong || (point >= 0xD800 && point <= 0xDFFF) || point > 0x10FFFF) {
            return std::nullopt;
        }
        // Example: "é" (C3 A9) decodes to 0xE9 and counts one unit; U+1F600 (F0 9F 98 80) lies
        // above 0xFFFF and counts two of the 12.
        units += point >= 0x10000 ? 2 : 1;
        index += extra + 1;
    }
    return units;
}

NewPasswordProblem checkNewPassword(std::string_view first, std::string_view second) {
    if (first.empty() && second.empty()) {
        return NewPasswordProblem::NoneTyped;
    }
    // This check comes before the emptiness check, so "#" against an empty entry is still reported
    // as the sentinel.
    if (first == store::kNoPasswordSentinel || second == store::kNoPasswordSentinel) {
        return NewPasswordProblem::Sentinel;
    }
    if (first.empty() || second.empty()) {
        return NewPasswordProblem::TypeItTwice;
    }
    if (first != second) {
        return NewPasswordProblem::NotIdentical;
    }
    const std::optional<int> length = lengthAsTyped(first);
    if (!length) {
        return NewPasswordProblem::NotText;
    }
    if (*length > kLongestPassword) {
        return NewPasswordProblem::TooLong;
    }
    return NewPasswordProblem::None;
}

}  // namespace merkbox::session
