#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string_view>

#include "exchange/plain_entry.h"
#include "secret/secret_memory.h"

namespace merkbox::exchange {

// Decides for each row of an import whether it is new and under which name, so that every
// entry can be reached: the windows find an entry by its name, so no two may share one.
//
// A row is already there when an entry has its account and PIN under its name, or under its
// name with anything in brackets after it, as the names this makes ("Mail (anna)", "Mail (2)"):
// importing a file again adds nothing, and where a person gave such a name themselves, the same
// secrets are there anyway. A new row whose name is taken is renamed: first its user name in
// brackets, then a number.
class EntryNames {
  public:
    EntryNames() = default;
    EntryNames(const EntryNames&) = delete;
    EntryNames& operator=(const EntryNames&) = delete;
    ~EntryNames();

    // An entry the store holds.
    void know(std::string_view name, std::string_view account, std::string_view pin);

    enum class Placement { AlreadyThere, Added, Renamed };
    // Renames the entry where its name is taken, and counts it as held from now on.
    Placement place(PlainEntry& entry);

  private:
    using Texts =
        std::set<secret::SecretString, std::less<>, secret::WipingAllocator<secret::SecretString>>;
    void remember(Texts& texts, secret::SecretString&& text);

    Texts values_;  // account, PIN and name of every entry held
    Texts names_;
    // The number to try next for a name, so that a file of many equal names is not searched
    // from 2 up again for each of them.
    std::map<secret::SecretString, std::uint64_t, std::less<>,
             secret::WipingAllocator<std::pair<const secret::SecretString, std::uint64_t>>>
        nextNumber_;
};

}  // namespace merkbox::exchange
