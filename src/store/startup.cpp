#include "store/startup.h"

#include <sys/stat.h>

#include <fstream>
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

// Refuses, before SQLCipher sees it, a file that cannot be a store: an empty or very short one,
// or a database that is not encrypted at all.
void checkStoreFile(const fs::path& store) {
    std::ifstream in(store, std::ios::binary);
    char header[kSqliteHeader.size()] = {};
    in.read(header, static_cast<std::streamsize>(sizeof header));
    const auto read = static_cast<std::size_t>(in.gcount());
    if (read == 0) {
        throw StoreError(StoreErrorCause::Damaged, store, "the file is empty");
    }
    if (std::string_view(header, read) == kSqliteHeader) {
        throw StoreError(StoreErrorCause::NotAMerkboxStore, store, "not encrypted");
    }
    struct stat status {};
    if (::stat(store.c_str(), &status) == 0 && status.st_size < kSmallestStore) {
        throw StoreError(StoreErrorCause::NotAMerkboxStore, store, "too short for a store");
    }
}

// A missing store is created fresh, unless a compaction copy without its store suggests that
// something went wrong outside this program: then nothing is touched.
void ensureStoreExists(Engine& engine, const DatabaseKey& key) {
    fs::path store = engine.pathOf(kStore);
    if (pathExists(store)) {
        checkStoreFile(store);
        return;
    }
    if (pathExists(engine.pathOf(kCopy))) {
        throw StoreError(StoreErrorCause::StoreMissingBesideCopy, store,
                         kCopy + " exists without " + kStore);
    }
    engine.CreateStore(kStore, key);
    if (!pathExists(store)) {
        throw StoreError(StoreErrorCause::StoreMissing, store, "");
    }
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
            return true;
        default:
            return false;
    }
}

}  // namespace

Database openStoreAtStartup(Engine& engine, const DatabaseKey& key) {
    ensureStoreExists(engine, key);
    IntegrityCheck integrity = IntegrityCheck::Skip;
    try {
        engine.CompactDatabase(kStore, kCopy, key);
    } catch (const StoreError& error) {
        if (isContentProblem(error.cause())) {
            throw;
        }
        // The compaction checked the store; without it, check before use.
        integrity = IntegrityCheck::Quick;
    }
    Database database = engine.OpenDatabase(kStore, key);
    checkStore(database.connection(), integrity);
    return database;
}

}  // namespace merkbox::store
