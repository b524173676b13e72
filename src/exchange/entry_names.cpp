#include "exchange/entry_names.h"

#include <cstdint>
#include <string>

namespace merkbox::exchange {

namespace {

void appendCounted(secret::SecretString& key, std::string_view text) {
    const auto size = static_cast<std::uint64_t>(text.size());
    for (int shift = 56; shift >= 0; shift -= 8) {
        key.push_back(static_cast<char>((size >> static_cast<unsigned>(shift)) & 0xFFU));
    }
    key.append(text);
}

// Account and PIN with their lengths, so that no two pairs run together the same way; the
// name follows, so that one prefix finds every name made from one.
secret::SecretString valuesKey(std::string_view account, std::string_view pin,
                               std::string_view name) {
    secret::SecretString key;
    key.reserve(16 + account.size() + pin.size() + name.size() + 2);
    appendCounted(key, account);
    appendCounted(key, pin);
    key.append(name);
    return key;
}

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

EntryNames::~EntryNames() {
    // A set's nodes are wiped by its allocator; the short texts inside them are not, as the node
    // goes only after the string's destructor: they are wiped here first.
    for (auto* texts : {&values_, &names_}) {
        while (!texts->empty()) {
            auto node = texts->extract(texts->begin());
            secret::wipe(node.value());
        }
    }
    while (!nextNumber_.empty()) {
        auto node = nextNumber_.extract(nextNumber_.begin());
        secret::wipe(node.key());
    }
}

void EntryNames::remember(Texts& texts, secret::SecretString&& text) {
    texts.insert(std::move(text));
    // A short text stays inside the moved-from string.
    secret::wipe(text);
}

void EntryNames::know(std::string_view name, std::string_view account, std::string_view pin) {
    remember(values_, valuesKey(account, pin, name));
    remember(names_, secret::SecretString(name));
}

EntryNames::Placement EntryNames::place(PlainEntry& entry) {
    const std::string_view name = viewOf(entry.name);
    const std::string_view account = viewOf(entry.account);
    const std::string_view pin = viewOf(entry.pin);
    {
        secret::SecretString key = valuesKey(account, pin, name);
        bool there = values_.contains(key);
        // Or under a name made from this one at an earlier import.
        key.append(" (");
        for (auto at = values_.lower_bound(key); !there && at != values_.end(); ++at) {
            const std::string_view held = viewOf(*at);
            if (!startsWith(held, viewOf(key))) {
                break;
            }
            there = held.back() == ')';
        }
        secret::wipe(key);
        if (there) {
            return Placement::AlreadyThere;
        }
    }
    Placement placement = Placement::Added;
    if (names_.contains(name)) {
        placement = Placement::Renamed;
        secret::SecretString renamed;
        const auto tryName = [&](std::string_view suffix) {
            secret::wipe(renamed);
            renamed.append(name);
            renamed.append(" (");
            renamed.append(suffix);
            renamed.push_back(')');
            return !names_.contains(renamed);
        };
        // A name made from the user name says nothing new where it is the user name already.
        bool free = !account.empty() && account != name && tryName(account);
        if (!free) {
            auto next = nextNumber_.find(name);
            if (next == nextNumber_.end()) {
                next = nextNumber_.emplace(secret::SecretString(name), 2).first;
            }
            while (!free) {
                free = tryName(std::to_string(next->second++));
            }
        }
        secret::wipe(entry.name);
        entry.name.assign(renamed);
        secret::wipe(renamed);
    }
    know(viewOf(entry.name), viewOf(entry.account), viewOf(entry.pin));
    return placement;
}

}  // namespace merkbox::exchange
