#include "store/entry_batch.h"

#include <string>

#include "password_record.h"
#include "store/entry_origin.h"
#include "store/schema.h"

namespace merkbox::store {

std::vector<std::int64_t> addEntries(const Connection& connection, const Vault& vault,
                                     std::span<const PlainEntry> entries) {
    EntryWrite write(connection, vault);
    const DataKey& key = vault.key();
    Statement insert = connection.prepare("INSERT INTO Haupt (name) VALUES (NULL)");
    Statement update =
        connection.prepare("UPDATE Haupt SET name = ?1, account = ?2, pin = ?3 WHERE rowid = ?4");
    std::vector<std::int64_t> keys;
    keys.reserve(entries.size());
    for (const PlainEntry& entry : entries) {
        insert.step();
        insert.reset();
        const std::int64_t entryKey = connection.lastInsertKey();
        // The name stays plain, as every record source reads it; the two others are sealed, a
        // missing one as empty, since a secret field without a value counts as emptied outside.
        auto sealed = [&](const FieldValue& value, int field) -> FieldValue {
            if (!isSealedField(kEntriesTable, static_cast<std::size_t>(field))) {
                return value;
            }
            return key.seal(value ? *value : std::string(), entryKey, field);
        };
        update.bind(1, entry.name)
            .bind(2, sealed(entry.account, 1))
            .bind(3, sealed(entry.pin, 2))
            .bind(4, entryKey);
        update.step();
        update.reset();
        recordVersion(connection, key, entryKey);
        keys.push_back(entryKey);
    }
    write.commit();
    return keys;
}

}  // namespace merkbox::store
