#pragma once

#include <string_view>

#include "secret/secret_memory.h"

namespace merkbox::exchange {

// One entry in plain text as a CSV file holds it: name, account number or user name, PIN or
// password. Its values are wiped when it goes, short ones too, which live inside the strings.
struct PlainEntry {
    PlainEntry() = default;
    PlainEntry(std::string_view nameText, std::string_view accountText, std::string_view pinText);
    PlainEntry(PlainEntry&&) noexcept = default;
    PlainEntry& operator=(PlainEntry&& other) noexcept;
    PlainEntry(const PlainEntry&) = delete;
    PlainEntry& operator=(const PlainEntry&) = delete;
    ~PlainEntry();

    secret::SecretString name;
    secret::SecretString account;
    secret::SecretString pin;
};

// Entries in plain text, each wiped when it goes, and every block the vector leaves behind.
using PlainEntries = secret::WipedVector<PlainEntry>;

inline std::string_view viewOf(const secret::SecretString& text) {
    return {text.data(), text.size()};
}

}  // namespace merkbox::exchange
