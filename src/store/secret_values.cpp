#include "secret_values.h"

#include <sqlite3.h>

#include "store/data_key.h"

namespace merkbox::store {

namespace {

// The secret fields of Haupt by the position the record sets give them; the start-up has proved
// that the table is defined exactly so.
struct SecretColumn {
    int column;  // in the select below
    int field;
};
constexpr SecretColumn kSecretColumns[] = {{1, 1}, {2, 2}};
constexpr std::string_view kSelectSecrets = "SELECT rowid, account, pin FROM Haupt ORDER BY rowid";

}  // namespace

void forEachSecret(const Connection& connection,
                   const std::function<void(const StoredSecret& secret)>& visit) {
    Statement select = connection.prepare(kSelectSecrets);
    while (select.step()) {
        for (const SecretColumn& secret : kSecretColumns) {
            if (select.columnIsNull(secret.column)) {
                continue;
            }
            const bool isText = select.columnType(secret.column) != SQLITE_BLOB;
            visit(StoredSecret{select.columnInt64(0), secret.field, isText,
                               isText ? select.columnText(secret.column) : std::string()});
        }
    }
}

bool holdsFirstFormatSeals(const Connection& connection) {
    Statement select = connection.prepare(
        "SELECT EXISTS (SELECT 1 FROM Haupt WHERE substr(account, 1, length(?1)) = ?1 OR "
        "substr(pin, 1, length(?1)) = ?1)");
    select.bind(1, kFirstFormatSealStart);
    select.step();
    return select.columnInt64(0) != 0;
}

SecretWriter::SecretWriter(const Connection& connection)
    : account_(connection, "UPDATE Haupt SET account = ?1 WHERE rowid = ?2"),
      pin_(connection, "UPDATE Haupt SET pin = ?1 WHERE rowid = ?2") {}

void SecretWriter::replace(std::int64_t entry, int field, const std::string& value) {
    Statement& update = field == 1 ? account_ : pin_;
    update.bind(1, std::string_view(value)).bind(2, entry);
    update.step();
    update.reset();
}

}  // namespace merkbox::store
