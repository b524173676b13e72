#include "exchange/web_address.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <optional>
#include <vector>

namespace merkbox::exchange {

namespace {

bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Letters of other scripts are welcome in a host (bücher.de): the browser turns them into
// their ASCII form itself.
bool isHostLetter(char c) {
    return isAsciiLetter(c) || static_cast<unsigned char>(c) >= 0x80;
}

// Blanks of other scripts, which a name copied from a web page brings along (the no-break
// space): the browser refuses them in a host as it refuses the ASCII blank.
bool holdsWideBlank(std::string_view text) {
    for (std::size_t at = 0; at < text.size(); ++at) {
        const std::string_view rest = text.substr(at);
        if (rest.starts_with("\xC2\xA0") || rest.starts_with("\xE1\x9A\x80") ||
            rest.starts_with("\xE2\x81\x9F") || rest.starts_with("\xE3\x80\x80")) {
            return true;
        }
        // U+2000 to U+200A, the line and paragraph separators and the narrow no-break space.
        if (rest.size() >= 3 && rest.starts_with("\xE2\x80")) {
            const auto last = static_cast<unsigned char>(rest[2]);
            if (last <= 0x8A || last == 0xA8 || last == 0xA9 || last == 0xAF) {
                return true;
            }
        }
    }
    return false;
}

std::vector<std::string_view> labelsOf(std::string_view host) {
    std::vector<std::string_view> labels;
    for (;;) {
        const auto dot = host.find('.');
        labels.push_back(host.substr(0, dot));
        if (dot == std::string_view::npos) {
            return labels;
        }
        host.remove_prefix(dot + 1);
    }
}

bool isLabel(std::string_view label) {
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') {
        return false;
    }
    return std::all_of(label.begin(), label.end(),
                       [](char c) { return isHostLetter(c) || isDigit(c) || c == '-'; });
}

// Four numbers up to 255. The browser reads a number with a leading zero as octal ("010" is 8),
// which would be another address than the name's.
bool isIpv4(const std::vector<std::string_view>& labels) {
    return labels.size() == 4 && std::all_of(labels.begin(), labels.end(), [](auto label) {
               return !label.empty() && label.size() <= 3 &&
                      (label.size() == 1 || label.front() != '0') &&
                      std::all_of(label.begin(), label.end(), isDigit) &&
                      std::stoi(std::string(label)) <= 255;
           });
}

// The pieces of one side of an IPv6 address's "::", or nothing where one is not 1 to 4 hex
// digits. The address may end in an IPv4 address, which takes two pieces.
std::optional<std::size_t> ipv6Pieces(std::string_view side, bool endsTheAddress) {
    if (side.empty()) {
        return 0;
    }
    std::size_t pieces = 0;
    for (;;) {
        const auto colon = side.find(':');
        const std::string_view piece = side.substr(0, colon);
        if (colon == std::string_view::npos && endsTheAddress &&
            piece.find('.') != std::string_view::npos) {
            return isIpv4(labelsOf(piece)) ? std::optional(pieces + 2) : std::nullopt;
        }
        if (piece.empty() || piece.size() > 4 ||
            !std::all_of(piece.begin(), piece.end(), [](char c) {
                return std::isxdigit(static_cast<unsigned char>(c)) != 0;
            })) {
            return std::nullopt;
        }
        ++pieces;
        if (colon == std::string_view::npos) {
            return pieces;
        }
        side.remove_prefix(colon + 1);
    }
}

// Eight pieces, or fewer with one "::" standing for the zeros left out. The browser refuses any
// other text in brackets, a zone ("%eth0") too.
bool isIpv6(std::string_view address) {
    const auto gap = address.find("::");
    if (gap == std::string_view::npos) {
        const auto pieces = ipv6Pieces(address, true);
        return pieces && *pieces == 8;
    }
    if (address.find("::", gap + 1) != std::string_view::npos) {
        return false;
    }
    const auto before = ipv6Pieces(address.substr(0, gap), false);
    const auto after = ipv6Pieces(address.substr(gap + 2), true);
    return before && after && *before + *after <= 7;
}

// A host as DNS names one; without a scheme in front it must look like a name on the web (a
// top-level domain of letters), so that "Konto 1.2" or "notizen.txt2" is not taken for one.
bool isHost(std::string_view host, bool schemeGiven) {
    if (host.empty() || host.size() > 253 || holdsWideBlank(host)) {
        return false;
    }
    if (schemeGiven && host.front() == '[' && host.back() == ']') {
        return isIpv6(host.substr(1, host.size() - 2));
    }
    const std::vector<std::string_view> labels = labelsOf(host);
    if (!std::all_of(labels.begin(), labels.end(), isLabel)) {
        return false;
    }
    const std::string_view top = labels.back();
    // A host that ends in a number is an IPv4 address to the browser, which refuses one out of
    // range ("http://300.1.1.1").
    if (std::all_of(top.begin(), top.end(), isDigit)) {
        return isIpv4(labels);
    }
    if (schemeGiven) {
        return true;
    }
    return labels.size() >= 2 && top.size() >= 2 &&
           std::all_of(top.begin(), top.end(), isHostLetter);
}

std::string lowerAscii(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
        return isAsciiLetter(c) ? static_cast<char>(std::tolower(static_cast<unsigned char>(c)))
                                : c;
    });
    return lower;
}

}  // namespace

std::optional<std::string> webAddressOf(std::string_view name) {
    while (!name.empty() && name.front() == ' ') {
        name.remove_prefix(1);
    }
    while (!name.empty() && name.back() == ' ') {
        name.remove_suffix(1);
    }
    std::string scheme = "https";
    const auto schemeEnd = name.find("://");
    const bool schemeGiven = schemeEnd != std::string_view::npos;
    if (schemeGiven) {
        scheme = lowerAscii(name.substr(0, schemeEnd));
        if (scheme != "http" && scheme != "https") {
            return std::nullopt;
        }
        name.remove_prefix(schemeEnd + 3);
    }
    std::string_view authority = name.substr(0, name.find_first_of("/?#"));
    if (schemeGiven) {
        // A user name in the address is no part of where the site is.
        if (const auto user = authority.rfind('@'); user != std::string_view::npos) {
            authority.remove_prefix(user + 1);
        }
    }
    std::string_view host = authority;
    std::string_view port;
    if (const auto colon = authority.rfind(':');
        colon != std::string_view::npos && authority.find(']', colon) == std::string_view::npos) {
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
        if (port.empty() || port.size() > 5 || !std::all_of(port.begin(), port.end(), isDigit) ||
            std::stoi(std::string(port)) > 65535) {
            return std::nullopt;
        }
    }
    if (!host.empty() && host.back() == '.') {
        host.remove_suffix(1);
    }
    if (!isHost(host, schemeGiven)) {
        return std::nullopt;
    }
    std::string address = scheme + "://" + lowerAscii(host);
    if (!port.empty()) {
        address += ":" + std::string(port);
    }
    return address;
}

}  // namespace merkbox::exchange
