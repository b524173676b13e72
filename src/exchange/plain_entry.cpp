#include "exchange/plain_entry.h"

namespace merkbox::exchange {

PlainEntry::PlainEntry(std::string_view nameText, std::string_view accountText,
                       std::string_view pinText)
    : name(nameText), account(accountText), pin(pinText) {}

PlainEntry& PlainEntry::operator=(PlainEntry&& other) noexcept {
    if (this != &other) {
        // What this entry held is wiped before the other's values take its place.
        secret::wipe(name);
        secret::wipe(account);
        secret::wipe(pin);
        name = std::move(other.name);
        account = std::move(other.account);
        pin = std::move(other.pin);
    }
    return *this;
}

PlainEntry::~PlainEntry() {
    secret::wipe(name);
    secret::wipe(account);
    secret::wipe(pin);
}

}  // namespace merkbox::exchange
