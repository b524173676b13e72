#include "store/startup.h"

#include <sys/stat.h>

#include <string>

#include "store/connection.h"
#include "store/private_file.h"
#include "store/schema.h"
#include "store/store_error.h"

namespace merkbox::store {

namespace {

namespace fs = std::filesystem;

const std::string kStore(kStoreFileName);
const std::string kCopy(kCopyFileName);

bool pathExists(const fs::path& file) {
    struct stat status {};
    return ::lstat(file.c_str(), &status) == 0;
}

bool isEmptyFile(const fs::path& file) {
    struct stat status {};
    return ::stat(file.c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_size == 0;
}

// A file that holds no database yet is what an interrupted first start leaves behind; it holds
// nothing to lose, so it becomes a fresh store like a missing one.
void ensureStoreExists(Engine& engine, const DatabaseKey& key) {
    fs::path store = engine.pathOf(kStore);
    if (!pathExists(store)) {
        if (pathExists(engine.pathOf(kCopy))) {
            throw StoreError(StoreErrorCause::StoreMissingBesideCopy, store,
                             kCopy + " exists without " + kStore);
        }
        try {
            createPrivateFile(store);
        } catch (const StoreError&) {
            // Another instance starting at the same moment may have created it first.
            if (!pathExists(store)) {
                throw;
            }
        }
    }
    if (!isEmptyFile(store)) {
        return;
    }
    Connection connection(store, key);
    if (initialiseFreshStore(connection)) {
        flushDirectoryOf(store);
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
