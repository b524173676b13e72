#include "store/engine.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "store/backups.h"
#include "store/private_file.h"
#include "store/restored_copy.h"
#include "store/schema.h"
#include "store/store_error.h"
#include "store/stray_journal.h"

namespace merkbox::store {

namespace {

void makeFreshStore(const std::filesystem::path& store, const DatabaseKey& key,
                    const PlacementCalls& placementCalls) {
    setAsideJournalOf(store, placementCalls);
    std::string temporary = store.string() + ".neu-XXXXXX";
    int descriptor = ::mkstemp(temporary.data());
    if (descriptor < 0) {
        throw StoreError(StoreErrorCause::Io, store,
                         std::string("create temporary store: ") + std::strerror(errno));
    }
    ::close(descriptor);
    try {
        {
            Connection connection(temporary, key);
            initialiseFreshStore(connection);
        }
        flushFile(temporary);
        // A name taken by now belongs to a store that is not this one's to replace.
        if (!placeWithoutReplacing(temporary, store, placementCalls)) {
            ::unlink(temporary.c_str());
        }
        flushDirectoryOf(store);
    } catch (const StoreError& error) {
        ::unlink(temporary.c_str());
        // The user knows the store, not the temporary name it was being made under.
        throw StoreError(error.cause(), store, error.detail());
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
}

}  // namespace

Engine::Engine(const DatabaseKey& key, std::filesystem::path directory)
    : key_(key), directory_(std::move(directory)), lock_(directory_) {}

void Engine::forgetDatabasePassword() {
    const std::filesystem::path store = pathOf(std::string(kStoreFileName));
    // The store and the generations the content check compares it with, which a password change
    // still does in this run.
    std::vector<std::filesystem::path> files = {store};
    for (const auto& generation : latestGenerations(listGenerations(store), clock_())) {
        files.push_back(backupFolderOf(store) / generation.file);
    }
    for (const auto& file : files) {
        try {
            key_.deriveFor(file);
        } catch (const StoreError&) {
            // A file whose key cannot be derived is refused when it is opened, as before.
        }
    }
    key_.forgetPassword();
}

void Engine::setLockWait(std::chrono::milliseconds wait) {
    lockWait_ = wait;
    lock_.setSharedWait(wait);
    if (linkedLock_) {
        linkedLock_->setSharedWait(wait);
    }
}

// A store reached through a symbolic link lives in the folder of the file it names: every
// instance that has that file open, whichever folder it was started in, holds that folder's
// lock, so none of them replaces the file under another.
DirectoryLock& Engine::lockFor(const std::filesystem::path& store) {
    struct stat status {};
    if (::lstat(store.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
        return lock_;
    }
    std::error_code error;
    const std::filesystem::path file = std::filesystem::canonical(store, error);
    if (error) {
        return lock_;
    }
    const std::filesystem::path folder = file.parent_path();
    if (!linkedLock_ || linkedLock_->directory() != folder) {
        if (linkedLock_ && linkedLock_->mode() != DirectoryLock::Mode::None) {
            throw StoreError(StoreErrorCause::InUse, store, "another linked store is open");
        }
        linkedLock_ = std::make_unique<DirectoryLock>(folder);
        linkedLock_->setSharedWait(lockWait_);
    }
    return *linkedLock_;
}

void Engine::CompactDatabase(const std::string& source, const std::string& destination) {
    missingGeneration_.reset();
    DirectoryLock& lock = lockFor(pathOf(source));
    if (lock.mode() == DirectoryLock::Mode::Shared) {
        throw StoreError(StoreErrorCause::InUse, pathOf(source), "open in this program");
    }
    if (!lock.tryExclusive()) {
        throw StoreError(StoreErrorCause::InUse, pathOf(source), "open in another program");
    }
    try {
        compactStore(pathOf(source), pathOf(destination), key_, compactionHook_,
                     keepsGenerations_
                         ? std::optional<BackupPlan>(BackupPlan{clock_(), placementCalls_})
                         : std::nullopt,
                     &missingGeneration_);
    } catch (...) {
        lock.release();
        throw;
    }
    lock.release();
}

std::optional<std::filesystem::path> Engine::RestoreGeneration(const std::string& store,
                                                               const std::string& generation) {
    DirectoryLock& lock = lockFor(pathOf(store));
    if (lock.mode() == DirectoryLock::Mode::Shared) {
        throw StoreError(StoreErrorCause::InUse, pathOf(store), "open in this program");
    }
    if (!lock.tryExclusive()) {
        throw StoreError(StoreErrorCause::InUse, pathOf(store), "open in another program");
    }
    std::optional<std::filesystem::path> kept;
    try {
        kept = restoreGeneration(pathOf(store), backupFolderOf(pathOf(store)) / generation, key_,
                                 clock_(), placementCalls_, restoreHook_);
    } catch (...) {
        lock.release();
        throw;
    }
    lock.release();
    return kept;
}

bool Engine::isOpenElsewhere(const std::string& store) {
    DirectoryLock& lock = lockFor(pathOf(store));
    if (lock.mode() != DirectoryLock::Mode::None) {
        return false;
    }
    if (!lock.tryExclusive()) {
        return true;
    }
    lock.release();
    return false;
}

void Engine::holdFolder(const std::string& store) {
    if (!lockFor(pathOf(store)).hold()) {
        throw StoreError(StoreErrorCause::InUse, pathOf(store), "open in another program");
    }
}

void Engine::releaseFolder(const std::string& store) {
    for (const auto& [file, connection] : connections_) {
        if (!connection.expired()) {
            return;
        }
    }
    lockFor(pathOf(store)).letGo();
}

void Engine::takeUpRestoredCopy(const std::string& store) {
    try {
        DirectoryLock& lock = lockFor(pathOf(store));
        // A shared lock means this run has the store open, and cannot be made exclusive.
        if (lock.mode() == DirectoryLock::Mode::Shared || !lock.tryExclusive()) {
            return;
        }
        try {
            store::takeUpRestoredCopy(pathOf(store), key_, clock_(), placementCalls_);
        } catch (const StoreError&) {
            // Left where it is, for a later run; nothing depends on it.
        }
        lock.release();
    } catch (const StoreError&) {
        // A folder that cannot be locked now is taken up by a later run.
    }
}

void Engine::CreateStore(const std::string& name) {
    const std::filesystem::path store = pathOf(name);
    if (!lock_.tryExclusive()) {
        // Wait until the other instance has made the store and moved on.
        lock_.shared(store);
        return;
    }
    try {
        makeFreshStore(store, key_, placementCalls_);
    } catch (...) {
        lock_.release();
        throw;
    }
    lock_.release();
}

Database Engine::OpenDatabase(const std::string& name) {
    // Held for the engine's lifetime, so that no other instance replaces a file this one has open.
    lockFor(pathOf(name)).shared(pathOf(name));
    auto connection = std::make_shared<Connection>(pathOf(name), key_);
    connection->setBusyTimeout(busyTimeout_);
    connections_[pathOf(name).lexically_normal()] = connection;
    return Database(connection);
}

std::shared_ptr<Connection> Engine::connectionFor(const std::string& name) {
    auto found = connections_.find(pathOf(name).lexically_normal());
    std::shared_ptr<Connection> connection;
    if (found != connections_.end()) {
        connection = found->second.lock();
    }
    if (!connection) {
        throw StoreError(StoreErrorCause::NotOpen, pathOf(name), "");
    }
    return connection;
}

}  // namespace merkbox::store
