#include "store/record_set.h"

#include <sodium.h>

#include <algorithm>
#include <cctype>
#include <utility>

#include "password_record.h"
#include "secret/secret_memory.h"
#include "store/entry_origin.h"
#include "store/schema.h"

namespace merkbox::store {

namespace {

std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

std::string joined(const std::vector<std::string>& columns, std::string_view separator,
                   std::string_view suffix = "") {
    std::string text;
    for (const auto& column : columns) {
        if (!text.empty()) {
            text += separator;
        }
        text += quoteIdentifier(column);
        text += suffix;
    }
    return text;
}

}  // namespace

RecordSet::Pending::Pending(std::optional<std::int64_t> recordKey, std::vector<FieldValue> stored)
    : key(recordKey), values(std::move(stored)), plain(values.size(), false) {}

RecordSet::Pending::~Pending() {
    for (std::size_t column = 0; column < values.size(); ++column) {
        if (plain[column] && values[column]) {
            secret::wipe(*values[column]);
        }
    }
}

FieldValue Field::Value() const {
    return recordSet_->read(column_);
}

void Field::SetValue(const FieldValue& value) {
    recordSet_->write(column_, value);
}

RecordSet::RecordSet(std::shared_ptr<Connection> connection, std::string table, const Vault& vault)
    : connection_(std::move(connection)), table_(std::move(table)), vault_(&vault) {
    Requery();
}

void RecordSet::Requery() {
    std::vector<std::string> columns;
    // The integer primary key is the record's key, not one of its fields.
    Statement info = connection_->prepare("PRAGMA table_info(" + quoteIdentifier(table_) + ")");
    while (info.step()) {
        bool isKey = info.columnInt64(5) > 0 && upper(info.columnText(2)) == "INTEGER";
        if (!isKey) {
            columns.push_back(info.columnText(1));
        }
    }
    if (columns.empty()) {
        fail(StoreErrorCause::NotAMerkboxStore, "no table " + table_);
    }
    std::vector<std::int64_t> keys;
    Statement select =
        connection_->prepare("SELECT rowid FROM " + quoteIdentifier(table_) + " ORDER BY rowid");
    while (select.step()) {
        keys.push_back(select.columnInt64(0));
    }
    select_.reset();
    columns_ = std::move(columns);
    keys_ = std::move(keys);
    pending_.reset();
    row_.reset();
    index_ = 0;
    where_ = keys_.empty() ? Where::PastEnd : Where::OnRecord;
}

void RecordSet::MoveFirst() {
    if (keys_.empty()) {
        // An empty table has no record to stand on; a pending record stays.
        where_ = Where::PastEnd;
        row_.reset();
        fail(StoreErrorCause::NoCurrentRecord, "move first in an empty table");
    }
    moveTo(0);
}

void RecordSet::MoveNext() {
    switch (where_) {
        case Where::PastEnd:
            fail(StoreErrorCause::NoCurrentRecord, "move next past the end");
        case Where::OnRecord:
            moveTo(index_ + 1);
            break;
        case Where::Deleted:
            // The record after the deleted one now stands at its index.
            moveTo(index_);
            break;
    }
}

void RecordSet::moveTo(std::size_t index) {
    pending_.reset();
    row_.reset();
    index_ = index;
    where_ = index < keys_.size() ? Where::OnRecord : Where::PastEnd;
}

Bookmark RecordSet::GetBookmark() const {
    return Bookmark{currentKey()};
}

Bookmark RecordSet::LastModified() const {
    if (!lastModified_) {
        fail(StoreErrorCause::NoSuchRecord, "nothing stored yet");
    }
    return Bookmark{*lastModified_};
}

void RecordSet::SetBookmark(const Bookmark& bookmark) {
    auto found = std::lower_bound(keys_.begin(), keys_.end(), bookmark.key);
    if (found == keys_.end() || *found != bookmark.key) {
        fail(StoreErrorCause::NoSuchRecord, "bookmark");
    }
    moveTo(static_cast<std::size_t>(found - keys_.begin()));
}

Field RecordSet::Fields(int position) {
    if (position < 0 || static_cast<std::size_t>(position) >= columns_.size()) {
        fail(StoreErrorCause::NoSuchField, "position " + std::to_string(position));
    }
    return Field(*this, static_cast<std::size_t>(position));
}

Field RecordSet::Fields(std::string_view name) {
    auto found = std::find(columns_.begin(), columns_.end(), name);
    if (found == columns_.end()) {
        fail(StoreErrorCause::NoSuchField, std::string(name));
    }
    return Field(*this, static_cast<std::size_t>(found - columns_.begin()));
}

void RecordSet::AddNew() {
    requireEntries("add");
    pending_.emplace(std::nullopt, std::vector<FieldValue>(columns_.size()));
}

void RecordSet::Edit() {
    requireEntries("edit");
    std::int64_t key = currentKey();
    // The change is typed over what the windows show, which was read when the record became
    // current: a change stored since then must be found at the Update as well, so the pending
    // record remembers that row. Its values start from the stored ones as they are now.
    std::optional<std::vector<FieldValue>> shown = std::exchange(row_, std::nullopt);
    pending_.emplace(key, readCurrent());
    pending_->read = shown ? std::move(*shown) : pending_->values;
}

void RecordSet::Update() {
    if (!pending_) {
        fail(StoreErrorCause::NoPendingRecord, "update");
    }
    beforeWrite(pending_->key ? RecordWrite::Change : RecordWrite::Insert);
    EntryWrite write(*connection_, *vault_);
    std::int64_t key = 0;
    if (pending_->key) {
        key = *pending_->key;
        std::optional<std::vector<FieldValue>> stored = readStored(key);
        if (!stored || *stored != pending_->read) {
            // Told once: the next Update stores the pending record over what is there now.
            if (stored) {
                pending_->read = std::move(*stored);
            }
            row_.reset();
            fail(StoreErrorCause::EntryChangedElsewhere, "update");
        }
    } else {
        connection_->execute("INSERT INTO " + quoteIdentifier(table_) + " DEFAULT VALUES");
        key = connection_->lastInsertKey();
    }
    storePending(key);
    recordVersion(*connection_, vault_->key(), key);
    write.commit();
    row_.reset();
    if (!pending_->key) {
        // Keys only grow, so the new record is stored at the end of the table order.
        keys_.push_back(key);
    }
    lastModified_ = key;
    pending_.reset();
}

void RecordSet::storePending(std::int64_t key) const {
    Statement update = connection_->prepare("UPDATE " + quoteIdentifier(table_) + " SET " +
                                            joined(columns_, ", ", " = ?") + " WHERE rowid = ?");
    int index = 1;
    for (std::size_t column = 0; column < columns_.size(); ++column) {
        const FieldValue& value = pending_->values[column];
        if (pending_->plain[column] && value) {
            const std::string sealed = vault_->key().seal(*value, key, static_cast<int>(column));
            update.bind(index++, std::string_view(sealed));
        } else {
            update.bind(index++, value);
        }
    }
    update.bind(index, key);
    update.step();
}

void RecordSet::Delete() {
    std::int64_t key = currentKey();
    requireEntries("delete");
    beforeWrite(RecordWrite::Delete);
    EntryWrite write(*connection_, *vault_);
    recordDeletion(*connection_, key);
    Statement remove =
        connection_->prepare("DELETE FROM " + quoteIdentifier(table_) + " WHERE rowid = ?1");
    remove.bind(1, key);
    remove.step();
    if (connection_->changes() == 0) {
        fail(StoreErrorCause::NoSuchRecord, "delete");
    }
    write.commit();
    keys_.erase(keys_.begin() + static_cast<std::ptrdiff_t>(index_));
    pending_.reset();
    row_.reset();
    where_ = Where::Deleted;
}

FieldValue RecordSet::read(std::size_t column) const {
    const FieldValue& stored = readCurrent().at(column);
    if (!isSealedField(table_, column)) {
        return stored;
    }
    if (!vault_->unlocked()) {
        fail(StoreErrorCause::VaultLocked, "read field");
    }
    if (!stored) {
        return std::nullopt;
    }
    try {
        return vault_->key().unseal(*stored, currentKey(), static_cast<int>(column));
    } catch (const StoreError& error) {
        if (error.cause() == StoreErrorCause::SealBroken) {
            requireVaultsVerifierStill();
        }
        fail(error.cause(), error.detail());
    }
}

// After another copy changed the master password, every secret is sealed under a key this run
// does not hold: that is the cause to report, not a damaged value.
void RecordSet::requireVaultsVerifierStill() const {
    std::optional<StoredPasswordRecord> record;
    try {
        record = readPasswordRecord(*connection_);
    } catch (const StoreError&) {
        // Without a record to compare, the value's own failure is the one to report.
        return;
    }
    requireVaultsVerifier(*connection_, *vault_, *record);
}

void RecordSet::write(std::size_t column, const FieldValue& value) {
    if (!pending_) {
        fail(StoreErrorCause::NoPendingRecord, "write field");
    }
    const bool secret = isSealedField(table_, column);
    if (secret && !vault_->unlocked()) {
        fail(StoreErrorCause::VaultLocked, "write field");
    }
    FieldValue& pending = pending_->values.at(column);
    if (pending_->plain[column] && pending) {
        secret::wipe(*pending);
    }
    pending = value;
    pending_->plain[column] = secret;
}

std::int64_t RecordSet::currentKey() const {
    if (where_ != Where::OnRecord) {
        fail(StoreErrorCause::NoCurrentRecord, "");
    }
    return keys_[index_];
}

const std::vector<FieldValue>& RecordSet::readCurrent() const {
    const std::int64_t key = currentKey();
    if (row_) {
        return *row_;
    }
    std::optional<std::vector<FieldValue>> stored = readStored(key);
    if (!stored) {
        fail(StoreErrorCause::NoSuchRecord, "read");
    }
    row_ = std::move(stored);
    return *row_;
}

std::optional<std::vector<FieldValue>> RecordSet::readStored(std::int64_t key) const {
    if (!select_) {
        select_.emplace(*connection_, "SELECT " + joined(columns_, ", ") + " FROM " +
                                          quoteIdentifier(table_) + " WHERE rowid = ?1");
    }
    select_->reset();
    select_->bind(1, key);
    if (!select_->step()) {
        select_->reset();
        return std::nullopt;
    }
    std::vector<FieldValue> values;
    try {
        for (int column = 0; column < select_->columnCount(); ++column) {
            if (select_->columnIsNull(column)) {
                values.emplace_back(std::nullopt);
            } else {
                values.emplace_back(select_->columnText(column));
            }
        }
    } catch (...) {
        select_->reset();
        throw;
    }
    // Ends the read so that the statement holds no lock between calls.
    select_->reset();
    return values;
}

void RecordSet::requireEntries(const char* operation) const {
    if (table_ != kEntriesTable) {
        fail(StoreErrorCause::Database,
             std::string(operation) + ": only the master password operations write this table");
    }
}

void RecordSet::beforeWrite(RecordWrite write) const {
    if (writeHook_) {
        writeHook_(write);
    }
}

void RecordSet::fail(StoreErrorCause cause, const std::string& detail) const {
    throw StoreError(cause, connection_->file(), table_ + (detail.empty() ? "" : ": " + detail));
}

}  // namespace merkbox::store
