#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "store/connection.h"
#include "store/vault.h"
#include "write_transaction.h"

namespace merkbox::store {

// The password record as a write reads it: the record's key and its text.
struct StoredPasswordRecord {
    std::int64_t key = 0;
    std::string text;
};

// The first record of kennwort; NoPasswordRecord or PasswordNull when there is no text to read.
StoredPasswordRecord readPasswordRecord(const Connection& connection);

// Writes a new text into the password record, only where it still holds what was read: every
// write of the password record is a compare-and-swap.
void replacePasswordRecord(const Connection& connection, const StoredPasswordRecord& read,
                           std::string_view text);

// Throws PasswordChangedElsewhere unless the record holds the verifier the vault unlocked: after
// a password change in another running Merkbox this run's key can no longer write the file.
void requireVaultsVerifier(const Connection& connection, const Vault& vault,
                           const StoredPasswordRecord& read);

// A save or delete of an entry: one write transaction, begun only while the password record
// still holds this run's verifier. Its commit writes the list MAC anew over the list as this
// transaction reads it, so that two running copies never leave it stale. The vault must be
// unlocked.
class EntryWrite {
  public:
    EntryWrite(const Connection& connection, const Vault& vault);

    void commit();

  private:
    const Connection& connection_;
    const Vault& vault_;
    WriteTransaction transaction_;
    StoredPasswordRecord record_;
};

}  // namespace merkbox::store
