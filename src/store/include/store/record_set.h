#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/connection.h"
#include "store/vault.h"

namespace merkbox::store {

// A field's value: text, or no value at all (null), which is not the same as empty text.
using FieldValue = std::optional<std::string>;

// Remembers a record so that it can be made current again.
struct Bookmark {
    std::int64_t key = 0;
    bool operator==(const Bookmark&) const = default;
};

class RecordSet;

// The writes a record set makes to the store.
enum class RecordWrite { Insert, Change, Delete };

// Called just before a record set writes; a test makes the write fail by throwing from it.
using WriteHook = std::function<void(RecordWrite write)>;

// One field of a record set, by position or name. Reading sees the current stored record;
// writing goes into the pending record.
class Field {
  public:
    FieldValue Value() const;
    void SetValue(const FieldValue& value);

  private:
    friend class RecordSet;
    Field(RecordSet& recordSet, std::size_t column) : recordSet_(&recordSet), column_(column) {}

    RecordSet* recordSet_;
    std::size_t column_;
};

// The records of one table in table order, with the DAO-like effects the windows rely on:
// at most one pending record (AddNew or Edit), dropped by any move; field writes and Update need
// it; Delete leaves no current record; RecordCount counts stored records only. The secret fields
// are unsealed on reading and sealed, bound to their entry, on Update; while the vault is
// locked, using them fails.
//
// Only the entries are written through a record set, each Update and Delete one transaction
// that also writes the list MAC anew (see EntryWrite) and changes the record set only once it is
// committed. A change is stored only while the entry still holds what was read when it became
// current (or, when it was not read since, what Edit read); otherwise it fails with
// EntryChangedElsewhere, and a second Update stores it over what is there now. The password record
// is written by the store's master password operations only.
class RecordSet {
  public:
    // Reads the table's keys; the first record becomes current (EOF for an empty table).
    RecordSet(std::shared_ptr<Connection> connection, std::string table, const Vault& vault);

    // Reads the table again; the first record becomes current and a pending record is dropped.
    void Requery();

    void MoveFirst();
    void MoveNext();
    // EOF itself is taken by the C library's macro.
    bool Eof() const { return where_ == Where::PastEnd; }
    // Whether an AddNew or Edit waits for its Update.
    bool pending() const { return pending_.has_value(); }
    long RecordCount() const { return static_cast<long>(keys_.size()); }

    Bookmark GetBookmark() const;
    void SetBookmark(const Bookmark& bookmark);
    // The record the last successful Update stored.
    Bookmark LastModified() const;

    Field Fields(int position);
    Field Fields(std::string_view name);

    // The connection the records are read through, for a ReadTogether around a long walk.
    const Connection& connection() const { return *connection_; }

    void AddNew();
    void Edit();
    void Update();
    void Delete();

    // Lets tests make a save or delete fail before it reaches the store; what the hook throws
    // leaves the record set as it was, pending record included, so a retry can follow.
    void setWriteHook(WriteHook hook) { writeHook_ = std::move(hook); }

  private:
    friend class Field;
    enum class Where { OnRecord, PastEnd, Deleted };
    // The record being written. A secret written into it stays plain until Update seals it,
    // since a new entry's seals are bound to a key it does not have yet; it is wiped when the
    // pending record goes.
    struct Pending {
        Pending(std::optional<std::int64_t> key, std::vector<FieldValue> values);
        Pending(const Pending&) = delete;
        Pending& operator=(const Pending&) = delete;
        ~Pending();

        std::optional<std::int64_t> key;  // none for a new record
        std::vector<FieldValue> values;
        std::vector<bool> plain;       // which values are secrets still to be sealed
        std::vector<FieldValue> read;  // a change: the stored values Edit started from
    };

    FieldValue read(std::size_t column) const;
    void requireVaultsVerifierStill() const;
    void write(std::size_t column, const FieldValue& value);
    std::int64_t currentKey() const;
    const std::vector<FieldValue>& readCurrent() const;
    // The stored values of a record, or none when it is no longer stored.
    std::optional<std::vector<FieldValue>> readStored(std::int64_t key) const;
    // Writes the pending record's values into the stored record, its secrets sealed for it.
    void storePending(std::int64_t key) const;
    void requireEntries(const char* operation) const;
    void moveTo(std::size_t index);
    [[noreturn]] void fail(StoreErrorCause cause, const std::string& detail) const;
    void beforeWrite(RecordWrite write) const;

    std::shared_ptr<Connection> connection_;
    std::string table_;
    const Vault* vault_;
    std::vector<std::string> columns_;
    std::vector<std::int64_t> keys_;  // ascending, which is table order
    Where where_ = Where::PastEnd;
    std::size_t index_ = 0;  // the current record, or where the deleted one stood
    std::optional<Pending> pending_;
    std::optional<std::int64_t> lastModified_;
    // The current record's stored values, read once per position.
    mutable std::optional<std::vector<FieldValue>> row_;
    mutable std::optional<Statement> select_;
    WriteHook writeHook_;
};

}  // namespace merkbox::store
