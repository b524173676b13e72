#include "store/connection.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>

#include <cstdint>

namespace merkbox::store {

namespace {

// sqlite3.h spells SQLITE_TRANSIENT as an old-style cast; this is the same value. SQLite only
// compares it, never calls it, so the pointer made from an integer is harmless.
const sqlite3_destructor_type kCopyValue =
    reinterpret_cast<sqlite3_destructor_type>(  // NOLINT(performance-no-int-to-ptr)
        static_cast<std::intptr_t>(-1));

}  // namespace

std::optional<StoreErrorCause> writeRefusalCause(const std::filesystem::path& store) {
    struct statvfs disk {};
    if (::statvfs(store.c_str(), &disk) == 0 && (disk.f_flag & ST_RDONLY) != 0) {
        return StoreErrorCause::ReadOnlyFileSystem;
    }
    auto refused = [](const std::filesystem::path& path) -> std::optional<StoreErrorCause> {
        if (::access(path.c_str(), W_OK) == 0) {
            return std::nullopt;
        }
        if (errno == EROFS) {
            return StoreErrorCause::ReadOnlyFileSystem;
        }
        if (errno == EACCES || errno == EPERM) {
            return StoreErrorCause::StoreWriteDenied;
        }
        return std::nullopt;
    };
    if (auto cause = refused(store)) {
        return cause;
    }
    const std::filesystem::path folder =
        store.has_parent_path() ? store.parent_path() : std::filesystem::path(".");
    if (auto cause = refused(folder)) {
        return *cause == StoreErrorCause::StoreWriteDenied ? StoreErrorCause::FolderWriteDenied
                                                           : *cause;
    }
    return std::nullopt;
}

ReadTogether::ReadTogether(const Connection& connection) {
    if (sqlite3_get_autocommit(connection.handle()) == 0) {
        return;
    }
    try {
        connection.execute("BEGIN");
        connection_ = &connection;
    } catch (const StoreError&) {
        // Without the transaction every read takes its own; slower, but the same records.
    }
}

ReadTogether::~ReadTogether() {
    if (connection_ == nullptr) {
        return;
    }
    try {
        connection_->execute("COMMIT");
    } catch (const StoreError&) {
        try {
            connection_->execute("ROLLBACK");
        } catch (const StoreError&) {
            // Nothing was written; closing the connection ends the transaction as well.
        }
    }
}

StoreErrorCause causeOf(int resultCode) {
    switch (resultCode & 0xff) {
        case SQLITE_NOTADB:
            return StoreErrorCause::CannotDecrypt;
        case SQLITE_CORRUPT:
        case SQLITE_FORMAT:
            return StoreErrorCause::Damaged;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return StoreErrorCause::InUse;
        case SQLITE_FULL:
            return StoreErrorCause::DiskFull;
        case SQLITE_IOERR:
        case SQLITE_CANTOPEN:
        case SQLITE_READONLY:
        case SQLITE_PERM:
            return StoreErrorCause::Io;
        default:
            return StoreErrorCause::Database;
    }
}

std::string quoteIdentifier(std::string_view name) {
    std::string quoted = "\"";
    for (char c : name) {
        quoted += c;
        if (c == '"') {
            quoted += '"';
        }
    }
    quoted += '"';
    return quoted;
}

Statement::Statement(const Connection& connection, std::string_view sql)
    : connection_(&connection) {
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v2(connection.handle(), sql.data(), static_cast<int>(sql.size()),
                                &statement_, &tail);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(statement_);
        statement_ = nullptr;
        connection.fail(rc, "prepare");
    }
    // Text after the first statement would silently never run.
    std::string_view rest(tail, static_cast<std::size_t>(sql.data() + sql.size() - tail));
    if (rest.find_first_not_of(" \t\r\n;") != std::string_view::npos) {
        sqlite3_finalize(statement_);
        statement_ = nullptr;
        throw StoreError(StoreErrorCause::Database, connection.file(), "more than one statement");
    }
}

Statement::Statement(Statement&& other) noexcept
    : connection_(other.connection_), statement_(other.statement_) {
    other.statement_ = nullptr;
}

Statement::~Statement() {
    sqlite3_finalize(statement_);
}

Statement& Statement::bind(int index, std::string_view text) {
    int rc = sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()),
                               kCopyValue);
    if (rc != SQLITE_OK) {
        connection_->fail(rc, "bind");
    }
    return *this;
}

Statement& Statement::bind(int index, std::int64_t value) {
    int rc = sqlite3_bind_int64(statement_, index, value);
    if (rc != SQLITE_OK) {
        connection_->fail(rc, "bind");
    }
    return *this;
}

Statement& Statement::bind(int index, const std::optional<std::string>& value) {
    if (value) {
        return bind(index, std::string_view(*value));
    }
    int rc = sqlite3_bind_null(statement_, index);
    if (rc != SQLITE_OK) {
        connection_->fail(rc, "bind");
    }
    return *this;
}

bool Statement::step() {
    int rc = sqlite3_step(statement_);
    if (rc == SQLITE_ROW) {
        return true;
    }
    if (rc == SQLITE_DONE) {
        return false;
    }
    // The statement is reset so that a later retry starts afresh.
    sqlite3_reset(statement_);
    connection_->fail(rc, "step");
}

void Statement::reset() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
}

int Statement::columnCount() const {
    return sqlite3_column_count(statement_);
}

bool Statement::columnIsNull(int column) const {
    return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

std::int64_t Statement::columnInt64(int column) const {
    return sqlite3_column_int64(statement_, column);
}

std::string Statement::columnText(int column) const {
    if (sqlite3_column_type(statement_, column) == SQLITE_BLOB) {
        throw StoreError(StoreErrorCause::NotText, connection_->file(), "a field holds a blob");
    }
    const unsigned char* text = sqlite3_column_text(statement_, column);
    int size = sqlite3_column_bytes(statement_, column);
    if (text == nullptr) {
        return {};
    }
    return std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size));
}

int Statement::columnType(int column) const {
    return sqlite3_column_type(statement_, column);
}

std::string Statement::columnBytes(int column) const {
    const void* bytes = sqlite3_column_blob(statement_, column);
    int size = sqlite3_column_bytes(statement_, column);
    if (bytes == nullptr) {
        return {};
    }
    return std::string(static_cast<const char*>(bytes), static_cast<std::size_t>(size));
}

Connection::Connection(const std::filesystem::path& file, const DatabaseKey& key) : file_(file) {
    struct stat before {};
    if (::stat(file.c_str(), &before) != 0) {
        throw StoreError(StoreErrorCause::StoreMissing, file_, "");
    }
    int rc = sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
        StoreError error(causeOf(rc), file_, db_ ? sqlite3_errmsg(db_) : "open");
        sqlite3_close(db_);
        throw error;
    }
    try {
        KeyText keyText = key.keyFor(file);
        rc = sqlite3_key(db_, keyText.data(), keyText.size());
        if (rc != SQLITE_OK) {
            fail(rc, "key");
        }
        keepStoreFormat("main");
        // A file keyed with the password alone is derived by SQLCipher with the key's rounds.
        execute("PRAGMA kdf_iter = " + std::to_string(key.derivationRounds()));
        setBusyTimeout(kBusyTimeout);
        execute("PRAGMA cell_size_check = ON");
        // A wrong key shows only at the first read, so read the schema now.
        queryInt64("SELECT count(*) FROM sqlite_master");
        execute("PRAGMA secure_delete = ON");
        execute("PRAGMA journal_mode = DELETE");
        // The file opened must be the one looked at before, or writes would go astray.
        struct stat after {};
        if (::stat(file.c_str(), &after) != 0 || after.st_dev != before.st_dev ||
            after.st_ino != before.st_ino) {
            throw StoreError(StoreErrorCause::Replaced, file_, "replaced while opening");
        }
    } catch (...) {
        sqlite3_close(db_);
        throw;
    }
    device_ = before.st_dev;
    inode_ = before.st_ino;
}

void Connection::setBusyTimeout(std::chrono::milliseconds timeout) const {
    sqlite3_busy_timeout(db_, static_cast<int>(timeout.count()));
}

Connection::~Connection() {
    sqlite3_close(db_);
}

void Connection::execute(std::string_view sql) const {
    Statement statement(*this, sql);
    while (statement.step()) {
    }
}

std::int64_t Connection::queryInt64(std::string_view sql) const {
    Statement statement(*this, sql);
    if (!statement.step()) {
        throw StoreError(StoreErrorCause::Database, file_, "query returned no row");
    }
    return statement.columnInt64(0);
}

std::int64_t Connection::lastInsertKey() const {
    return sqlite3_last_insert_rowid(db_);
}

int Connection::changes() const {
    return sqlite3_changes(db_);
}

void Connection::keepStoreFormat(std::string_view schema) const {
    execute("PRAGMA " + quoteIdentifier(schema) + ".cipher_compatibility = 3");
}

void Connection::ensureNotReplaced() const {
    struct stat now {};
    if (::stat(file_.c_str(), &now) != 0 || now.st_dev != device_ || now.st_ino != inode_) {
        throw StoreError(StoreErrorCause::Replaced, file_, "");
    }
}

void Connection::fail(int resultCode, std::string_view operation) const {
    std::string detail(operation);
    detail += ": ";
    detail += db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(resultCode);
    StoreErrorCause cause = causeOf(resultCode);
    if ((resultCode & 0xff) == SQLITE_ERROR && pageCheckFailed()) {
        cause = StoreErrorCause::Damaged;
    }
    if (cause == StoreErrorCause::Io && refusedWrite(resultCode)) {
        cause = writeRefusalCause(file_).value_or(cause);
    }
    throw StoreError(cause, file_, detail);
}

// A write the file system refused for a reason the user can mend: the file or its folder is
// read-only, or the disk is.
bool Connection::refusedWrite(int resultCode) const {
    switch (resultCode & 0xff) {
        case SQLITE_READONLY:
        case SQLITE_CANTOPEN:
        case SQLITE_PERM:
            return true;
        case SQLITE_IOERR: {
            const int error = db_ != nullptr ? sqlite3_system_errno(db_) : 0;
            return error == EACCES || error == EPERM || error == EROFS;
        }
        default:
            return false;
    }
}

bool Connection::pageCheckFailed() const {
    // A page past the first that fails its check (altered, or cut short) comes back from SQLCipher
    // as a plain SQL error; only the codec's status tells it from a fault of the statement.
    sqlite3_stmt* status = nullptr;
    const bool failed =
        db_ != nullptr &&
        sqlite3_prepare_v2(db_, "PRAGMA cipher_status", -1, &status, nullptr) == SQLITE_OK &&
        sqlite3_step(status) == SQLITE_ROW && sqlite3_column_int(status, 0) == 0;
    sqlite3_finalize(status);
    return failed;
}

}  // namespace merkbox::store
