#include "password_record.h"

#include "store/list_mac.h"
#include "store/verifier.h"

namespace merkbox::store {

StoredPasswordRecord readPasswordRecord(const Connection& connection) {
    Statement select =
        connection.prepare("SELECT rowid, passwort FROM kennwort ORDER BY rowid LIMIT 1");
    if (!select.step()) {
        throw StoreError(StoreErrorCause::NoPasswordRecord, connection.file(), "");
    }
    if (select.columnIsNull(1)) {
        throw StoreError(StoreErrorCause::PasswordNull, connection.file(), "");
    }
    return StoredPasswordRecord{select.columnInt64(0), select.columnText(1)};
}

void replacePasswordRecord(const Connection& connection, const StoredPasswordRecord& read,
                           std::string_view text) {
    Statement update =
        connection.prepare("UPDATE kennwort SET passwort = ?1 WHERE rowid = ?2 AND passwort = ?3");
    update.bind(1, text).bind(2, read.key).bind(3, std::string_view(read.text));
    update.step();
    if (connection.changes() != 1) {
        throw StoreError(StoreErrorCause::PasswordChangedElsewhere, connection.file(),
                         "the password record changed under the write");
    }
}

void requireVaultsVerifier(const Connection& connection, const Vault& vault,
                           const StoredPasswordRecord& read) {
    // Whatever else the record holds now, "#" or a damaged text included, is not this run's.
    if (!Vault::isVerifier(read.text) ||
        parsePasswordRecord(read.text).verifier != vault.verifier()) {
        throw StoreError(StoreErrorCause::PasswordChangedElsewhere, connection.file(), "");
    }
}

EntryWrite::EntryWrite(const Connection& connection, const Vault& vault)
    : connection_(connection), vault_(vault), transaction_(connection) {
    if (!vault_.unlocked()) {
        throw StoreError(StoreErrorCause::VaultLocked, connection_.file(), "write entries");
    }
    record_ = readPasswordRecord(connection_);
    requireVaultsVerifier(connection_, vault_, record_);
}

void EntryWrite::commit() {
    const std::string mac = listMacOf(connection_, vault_.key());
    replacePasswordRecord(connection_, record_, passwordRecordText(vault_.verifier(), mac));
    transaction_.commit();
}

}  // namespace merkbox::store
