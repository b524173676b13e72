/*
 * Drives a store as the program's windows do, for merge tests. EditedStore opens a file, unlocks
 * its vault with the stored password record and kMasterPassword, upgrades it and refreshes the
 * record source. Edits then go through the record set, and merge() unwraps another file's data key
 * before merging that file in. The free functions read a file back, each over a fresh connection
 * keyed by testKey().
 */
#include "support/merge_fixture.h"

#include <algorithm>
#include <optional>
#include <tuple>

#include "store/master_password.h"
#include "store/schema.h"
#include "store/verifier.h"

namespace merkbox::testing {

EditedStore::EditedStore(const std::string& file)
    : engine_(testKey()),
      database_(engine_.OpenDatabase(file)),
      source_(engine_, file, std::string(store::kEntriesTable)) {
    // The vault's cost is set before unlock() and upgradeStore, the first calls here that use the
    // vault.
    engine_.vault().setCostForTests(kTestCost);
    if (!engine_.vault().unlock(readPassword(file).value_or(""), kMasterPassword)) {
        ADD_FAILURE() << "the master password does not open " << file;
    }
    // The upgrade is given the unlocked vault, and Refresh comes after it so the record set reads
    // the table as upgraded.
    store::upgradeStore(database_.connection(), engine_.vault(), kMasterPassword);
    source_.Refresh();
}

bool EditedStore::moveTo(const std::string& name) {
    store::RecordSet& records = source_.Recordset();
    // Requery rereads the table, so rows from merges or earlier edits are found; the first row
    // whose field 0 equals the name is left current.
    records.Requery();
    for (; !records.Eof(); records.MoveNext()) {
        if (records.Fields(0).Value() == name) {
            return true;
        }
    }
    ADD_FAILURE() << "no entry " << name;
    return false;
}

void EditedStore::add(const Entry& entry) {
    store::RecordSet& records = source_.Recordset();
    records.AddNew();
    // Fields 0, 1 and 2 hold name, account and pin, the same order that moveTo and change use.
    records.Fields(0).SetValue(entry.name);
    records.Fields(1).SetValue(entry.account);
    records.Fields(2).SetValue(entry.pin);
    records.Update();
}

void EditedStore::change(const std::string& name, const Entry& entry) {
    if (!moveTo(name)) {
        return;
    }
    store::RecordSet& records = source_.Recordset();
    records.Edit();
    records.Fields(0).SetValue(entry.name);
    records.Fields(1).SetValue(entry.account);
    records.Fields(2).SetValue(entry.pin);
    records.Update();
}

void EditedStore::remove(const std::string& name) {
    if (moveTo(name)) {
        source_.Recordset().Delete();
    }
}

store::MergeCounts EditedStore::merge(const std::filesystem::path& other,
                                      const std::string& otherPassword) {
    store::Connection connection(other, testKey());
    const store::PasswordRecord record =
        store::parsePasswordRecord(readPassword(other).value_or(""));
    // A wrong password gives no key; the test then fails and the counts stay value-initialized.
    std::optional<store::DataKey> key = store::unwrapDataKey(record.verifier, otherPassword);
    if (!key) {
        ADD_FAILURE() << "the password does not open " << other;
        return {};
    }
    store::MergeCounts counts =
        store::mergeStore(database_.connection(), vault(), connection, *key);
    // Refreshed so that later edits see the merged rows.
    source_.Refresh();
    return counts;
}

std::vector<Entry> sortedEntries(const std::filesystem::path& file, const std::string& password) {
    std::vector<Entry> entries = readEntries(file, password);
    std::sort(entries.begin(), entries.end(), [](const Entry& one, const Entry& other) {
        // Sorted by name, then account, then pin, so entries sharing a name still come in one
        // order.
        return std::tie(one.name, one.account, one.pin) <
               std::tie(other.name, other.account, other.pin);
    });
    return entries;
}

std::vector<store::Origin> storedOrigins(const std::filesystem::path& file) {
    store::Connection connection(file, testKey());
    store::Statement select =
        connection.prepare("SELECT identity, ancestry FROM entry_origin ORDER BY entry");
    std::vector<store::Origin> origins;
    while (select.step()) {
        origins.push_back({select.columnText(0), store::parseAncestry(select.columnText(1))});
    }
    return origins;
}

std::vector<std::string> storedDeletionRecords(const std::filesystem::path& file) {
    store::Connection connection(file, testKey());
    // Each record reads identity|ancestry, ordered by its row id.
    store::Statement select =
        connection.prepare("SELECT identity || '|' || ancestry FROM deleted_entry ORDER BY id");
    std::vector<std::string> records;
    while (select.step()) {
        records.push_back(select.columnText(0));
    }
    return records;
}

}  // namespace merkbox::testing
