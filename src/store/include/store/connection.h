#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "store/database_key.h"
#include "store/store_error.h"

struct sqlite3;
struct sqlite3_stmt;

namespace merkbox::store {

class Connection;

// A prepared SQL statement. Values only ever reach SQL through bind(), never through the text.
class Statement {
  public:
    Statement(const Connection& connection, std::string_view sql);
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&&) = delete;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    Statement& bind(int index, std::string_view text);
    Statement& bind(int index, const char* text) { return bind(index, std::string_view(text)); }
    Statement& bind(int index, std::int64_t value);
    Statement& bind(int index, const std::optional<std::string>& value);

    // Runs one step; true while a row is available.
    bool step();
    void reset();

    int columnCount() const;
    bool columnIsNull(int column) const;
    std::int64_t columnInt64(int column) const;
    // The column as text; a blob is refused because no field of this program holds one.
    std::string columnText(int column) const;
    // Type and raw bytes, for comparing copies value by value.
    int columnType(int column) const;
    std::string columnBytes(int column) const;

  private:
    const Connection* connection_;
    sqlite3_stmt* statement_ = nullptr;
};

// One open, keyed SQLCipher connection to a store file.
class Connection {
  public:
    // How long a statement waits for another connection's lock before it gives up.
    static constexpr std::chrono::milliseconds kBusyTimeout{5000};

    // Opens an existing file and proves the key by reading the schema.
    Connection(const std::filesystem::path& file, const DatabaseKey& key);
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection();

    const std::filesystem::path& file() const { return file_; }
    void setBusyTimeout(std::chrono::milliseconds timeout) const;
    sqlite3* handle() const { return db_; }

    Statement prepare(std::string_view sql) const { return Statement(*this, sql); }
    void execute(std::string_view sql) const;
    std::int64_t queryInt64(std::string_view sql) const;
    std::int64_t lastInsertKey() const;
    int changes() const;

    // Every store keeps SQLCipher 3's format (1 KiB pages, HMAC-SHA1, PBKDF2-HMAC-SHA1), which
    // Debian's sqlcipher shell reads as well. SQLCipher keeps these settings per keyed schema
    // ("main" or an attached one): they take effect after its key and before its first page.
    void keepStoreFormat(std::string_view schema) const;

    // Writes go only to the file this connection opened, never to one renamed over it since.
    void ensureNotReplaced() const;

    [[noreturn]] void fail(int resultCode, std::string_view operation) const;

  private:
    bool pageCheckFailed() const;
    bool refusedWrite(int resultCode) const;

    std::filesystem::path file_;
    sqlite3* db_ = nullptr;
    dev_t device_ = 0;
    ino_t inode_ = 0;
};

// Holds one read transaction while it lives, so that a walk over many records takes the file's
// lock and checks its cache once instead of once per record; the walk also sees one state of
// the file throughout. Inside a transaction already, it does nothing. Nothing may be written
// while it lives.
class ReadTogether {
  public:
    explicit ReadTogether(const Connection& connection);
    ReadTogether(const ReadTogether&) = delete;
    ReadTogether& operator=(const ReadTogether&) = delete;
    ~ReadTogether();

  private:
    const Connection* connection_ = nullptr;  // set while this holds a transaction
};

// Maps an SQLite result code to the store's error cause.
StoreErrorCause causeOf(int resultCode);

// Why the store cannot be written, where the user can tell and mend it: a file system mounted
// read-only, a store or a folder the user may not write. Nothing when none of these holds.
std::optional<StoreErrorCause> writeRefusalCause(const std::filesystem::path& store);

// The name of an SQL identifier in double quotes, safe for any text.
std::string quoteIdentifier(std::string_view name);

}  // namespace merkbox::store
