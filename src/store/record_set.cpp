#include "store/record_set.h"

#include <algorithm>
#include <cctype>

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

// "?, ?, ?" for three values.
std::string placeholders(std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        text += i == 0 ? "?" : ", ?";
    }
    return text;
}

// Binds the values to the statement's parameters in column order, from the first on; returns
// the index of the parameter after them.
int bindValues(Statement& statement, const std::vector<FieldValue>& values) {
    int index = 1;
    for (const auto& value : values) {
        statement.bind(index++, value);
    }
    return index;
}

}  // namespace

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
    pending_ = Pending{std::nullopt, std::vector<FieldValue>(columns_.size())};
}

void RecordSet::Edit() {
    std::int64_t key = currentKey();
    // Starts from the stored values as they are now, not as last read.
    row_.reset();
    pending_ = Pending{key, readCurrent()};
}

void RecordSet::Update() {
    if (!pending_) {
        fail(StoreErrorCause::NoPendingRecord, "update");
    }
    connection_->ensureNotReplaced();
    beforeWrite(pending_->key ? RecordWrite::Change : RecordWrite::Insert);
    const std::string table = quoteIdentifier(table_);
    if (pending_->key) {
        Statement update = connection_->prepare(
            "UPDATE " + table + " SET " + joined(columns_, ", ", " = ?") + " WHERE rowid = ?");
        const int keyIndex = bindValues(update, pending_->values);
        update.bind(keyIndex, *pending_->key);
        update.step();
        row_.reset();
        if (connection_->changes() == 0) {
            fail(StoreErrorCause::NoSuchRecord, "update");
        }
        lastModified_ = *pending_->key;
    } else {
        Statement insert =
            connection_->prepare("INSERT INTO " + table + " (" + joined(columns_, ", ") +
                                 ") VALUES (" + placeholders(columns_.size()) + ")");
        bindValues(insert, pending_->values);
        insert.step();
        // Keys only grow, so the new record is stored at the end of the table order.
        keys_.push_back(connection_->lastInsertKey());
        lastModified_ = keys_.back();
    }
    pending_.reset();
}

void RecordSet::Delete() {
    std::int64_t key = currentKey();
    connection_->ensureNotReplaced();
    beforeWrite(RecordWrite::Delete);
    Statement remove =
        connection_->prepare("DELETE FROM " + quoteIdentifier(table_) + " WHERE rowid = ?1");
    remove.bind(1, key);
    remove.step();
    if (connection_->changes() == 0) {
        fail(StoreErrorCause::NoSuchRecord, "delete");
    }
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
        return vault_->unseal(*stored, static_cast<int>(column));
    } catch (const StoreError& error) {
        fail(error.cause(), error.detail());
    }
}

void RecordSet::write(std::size_t column, const FieldValue& value) {
    if (!pending_) {
        fail(StoreErrorCause::NoPendingRecord, "write field");
    }
    if (isSealedField(table_, column)) {
        if (!vault_->unlocked()) {
            fail(StoreErrorCause::VaultLocked, "write field");
        }
        pending_->values.at(column) =
            value ? FieldValue(vault_->seal(*value, static_cast<int>(column))) : std::nullopt;
        return;
    }
    pending_->values.at(column) = value;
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
    if (!select_) {
        select_.emplace(*connection_, "SELECT " + joined(columns_, ", ") + " FROM " +
                                          quoteIdentifier(table_) + " WHERE rowid = ?1");
    }
    select_->reset();
    select_->bind(1, key);
    if (!select_->step()) {
        fail(StoreErrorCause::NoSuchRecord, "read");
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
    row_ = std::move(values);
    return *row_;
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
