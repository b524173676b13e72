#include "store/startup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "store/connection.h"
#include "store/schema.h"
#include "store/store_error.h"

namespace merkbox::store {

namespace {

namespace fs = std::filesystem;

// Every unencrypted SQLite file starts so; an SQLCipher file starts with random salt.
constexpr std::string_view kSqliteHeader{"SQLite format 3\0", 16};
// One page, the least any store of this program takes.
constexpr off_t kSmallestStore = 1024;

const std::string kStore(kStoreFileName);
const std::string kCopy(kCopyFileName);

bool pathExists(const fs::path& file) {
    struct stat status {};
    return ::lstat(file.c_str(), &status) == 0;
}

[[noreturn]] void failToReach(const fs::path& store, int error, const char* operation) {
    const StoreErrorCause cause = error == EACCES || error == EPERM
                                      ? StoreErrorCause::StoreAccessDenied
                                      : StoreErrorCause::Io;
    throw StoreError(cause, store, std::string(operation) + ": " + std::strerror(error));
}

// Whether a store lies under the name; whatever bears it and cannot be read as a file is a
// StoreError saying why, so that a healthy store is never called damaged.
bool storeExists(const fs::path& store) {
    struct stat name {};
    if (::lstat(store.c_str(), &name) != 0) {
        if (errno == ENOENT) {
            return false;
        }
        failToReach(store, errno, "look at store");
    }
    struct stat target {};
    if (::stat(store.c_str(), &target) != 0) {
        if (S_ISLNK(name.st_mode) && (errno == ENOENT || errno == ENOTDIR)) {
            throw StoreError(StoreErrorCause::DanglingLink, store, "");
        }
        failToReach(store, errno, "look at store");
    }
    if (S_ISDIR(target.st_mode)) {
        throw StoreError(StoreErrorCause::StoreIsAFolder, store, "");
    }
    if (!S_ISREG(target.st_mode)) {
        throw StoreError(StoreErrorCause::StoreNotAFile, store, "");
    }
    return true;
}

// Refuses, before SQLCipher sees it, a file that cannot be read or cannot be a store: an empty
// or very short one, or a database that is not encrypted at all.
void checkStoreFile(const fs::path& store) {
    int descriptor = ::open(store.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        failToReach(store, errno, "open store");
    }
    char header[kSqliteHeader.size()] = {};
    const ssize_t read = ::read(descriptor, header, sizeof header);
    const int readError = errno;
    struct stat status {};
    const bool sized = ::fstat(descriptor, &status) == 0;
    ::close(descriptor);
    if (read < 0) {
        failToReach(store, readError, "read store");
    }
    if (read == 0) {
        throw StoreError(StoreErrorCause::Damaged, store, "the file is empty");
    }
    if (std::string_view(header, static_cast<std::size_t>(read)) == kSqliteHeader) {
        throw StoreError(StoreErrorCause::NotAMerkboxStore, store, "not encrypted");
    }
    if (sized && status.st_size < kSmallestStore) {
        throw StoreError(StoreErrorCause::NotAMerkboxStore, store, "too short for a store");
    }
}

// A missing store is created fresh, unless a compaction copy without its store suggests that
// something went wrong outside this program: then nothing is touched. What bears the name
// afterwards, made here or by another instance or program meanwhile, is checked like a store
// that was there before.
void ensureStoreExists(Engine& engine) {
    fs::path store = engine.pathOf(kStore);
    if (!storeExists(store)) {
        if (pathExists(engine.pathOf(kCopy))) {
            throw StoreError(StoreErrorCause::StoreMissingBesideCopy, store,
                             kCopy + " exists without " + kStore);
        }
        engine.CreateStore(kStore);
        if (!storeExists(store)) {
            throw StoreError(StoreErrorCause::StoreMissing, store, "");
        }
    }
    checkStoreFile(store);
}

// Causes that lie in the store's content: opening it unchanged would only meet them again.
bool isContentProblem(StoreErrorCause cause) {
    switch (cause) {
        case StoreErrorCause::CannotDecrypt:
        case StoreErrorCause::Damaged:
        case StoreErrorCause::NotAMerkboxStore:
        case StoreErrorCause::NoPasswordRecord:
        case StoreErrorCause::PasswordNull:
        case StoreErrorCause::SecretsWithoutPassword:
        case StoreErrorCause::NotText:
        case StoreErrorCause::StoreMissing:
        case StoreErrorCause::KeyDerivationFailed:
            return true;
        default:
            return false;
    }
}

}  // namespace

Database openStoreAtStartup(Engine& engine) {
    engine.checkFolder();
    ensureStoreExists(engine);
    IntegrityCheck integrity = IntegrityCheck::Skip;
    try {
        engine.CompactDatabase(kStore, kCopy);
    } catch (const StoreError& error) {
        if (isContentProblem(error.cause())) {
            throw;
        }
        // The compaction checked the store; without it, check before use.
        integrity = IntegrityCheck::Quick;
    }
    Database database = engine.OpenDatabase(kStore);
    checkStore(database.connection(), integrity);
    return database;
}

}  // namespace merkbox::store
