#pragma once

#include <string_view>

#include "store/connection.h"
#include "store/vault.h"

namespace merkbox::store {

// The writes that make or replace the data key, each one transaction on the connection the
// password record source uses. The vault takes the new key and verifier only once they are
// committed, so a failure leaves both the store and the vault as they were.

// The first master password: a new data key, its verifier and the list MAC, stored only while the
// password record still holds "#"; otherwise PasswordSetElsewhere and nothing is written.
void saveFirstPassword(const Connection& connection, Vault& vault, std::string_view password);

// A password change: a new data key; every secret value that opens is sealed anew under it, the
// list MAC is made anew, and the new verifier is stored, all in one transaction and only while
// the password record holds this run's verifier (else PasswordChangedElsewhere). After a kill or
// failure at any point either the old password opens everything or the new one does.
void changePassword(const Connection& connection, Vault& vault, std::string_view password);

// After an unlock, brings the store to today's format where it lags behind: values sealed in the
// first format are sealed anew, bound to their entry (in a store of the first format, under a
// new data key, so that no seal of an older copy opens); a missing list MAC is added (a wrong one
// is kept, so that it is reported again); a verifier of the first format, or one cheaper than the
// vault's cost, is wrapped anew in today's format, at least at that cost. One transaction, and
// nothing when nothing lags. Then entries without identity get one (see giveIdentities), where
// the list MAC vouches for the list. A store that cannot be written now stays as it was, without
// a word; the next unlock tries again.
void upgradeStore(const Connection& connection, Vault& vault, std::string_view password);

}  // namespace merkbox::store
