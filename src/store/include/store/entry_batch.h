#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "store/connection.h"
#include "store/record_set.h"
#include "store/vault.h"

namespace merkbox::store {

// One entry in plain text: name, account number or user ID, PIN or password.
struct PlainEntry {
    FieldValue name;
    FieldValue account;
    FieldValue pin;
};

// Adds the entries at the end of the table, each sealed and bound to its own key like an entry
// typed into the window, and writes the list MAC over the new list: one write transaction, so
// all of them are stored or none. Refused like any entry write while the vault is locked or the
// password record no longer holds its verifier. Returns the new entries' keys, in order.
std::vector<std::int64_t> addEntries(const Connection& connection, const Vault& vault,
                                     std::span<const PlainEntry> entries);

}  // namespace merkbox::store
