#include "store/restore.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "exclusive_transaction.h"
#include "store/backups.h"
#include "store/connection.h"
#include "store/private_file.h"
#include "store/restored_copy.h"
#include "store/same_content.h"
#include "store/schema.h"
#include "store/store_error.h"
#include "store/stray_journal.h"

namespace merkbox::store {

namespace {

namespace fs = std::filesystem;

// The store as the restore finds it: missing, readable (then open), or a file that does not open.
struct CurrentStore {
    bool exists = false;
    struct stat status {};
    std::unique_ptr<Connection> connection;
};

CurrentStore lookAtStore(const fs::path& store, const DatabaseKey& key) {
    CurrentStore current;
    if (::lstat(store.c_str(), &current.status) != 0) {
        if (errno != ENOENT) {
            throw StoreError(StoreErrorCause::Io, store,
                             std::string("look at store: ") + std::strerror(errno));
        }
        return current;
    }
    current.exists = true;
    // Renaming over a link would cut off the file it points to, and over one of several names
    // split the file.
    if (!S_ISREG(current.status.st_mode)) {
        throw StoreError(StoreErrorCause::StoreNotAFile, store, "not replaced");
    }
    if (current.status.st_nlink > 1 && !otherNamesAreGenerations(store, current.status)) {
        throw StoreError(StoreErrorCause::InUse, store, "the file has other names; not replaced");
    }
    try {
        current.connection = std::make_unique<Connection>(store, key);
        checkStore(*current.connection, IntegrityCheck::Quick);
    } catch (const StoreError& error) {
        // A store this run can no longer judge may well be readable.
        if (error.cause() == StoreErrorCause::InUse ||
            error.cause() == StoreErrorCause::KeyForgotten) {
            throw;
        }
        // Damaged or not a store at all: kept as it is, byte for byte.
        current.connection.reset();
    }
    return current;
}

// The restored file takes the store's owner, group and permissions; a store that is missing is
// replaced by one private to its owner.
void takeStoresPlace(const fs::path& copy, const CurrentStore& current) {
    if (!current.exists) {
        return;
    }
    if (::chmod(copy.c_str(), current.status.st_mode & 07777) != 0 ||
        ((current.status.st_uid != ::geteuid() || current.status.st_gid != ::getegid()) &&
         ::chown(copy.c_str(), current.status.st_uid, current.status.st_gid) != 0)) {
        throw StoreError(StoreErrorCause::Io, copy,
                         std::string("keep owner and permissions: ") + std::strerror(errno));
    }
}

fs::path copyBeside(const fs::path& store, const fs::path& generation, const DatabaseKey& key) {
    fs::path copy = restoredCopyOf(store);
    try {
        copyPrivateFile(generation, copy);
        const Connection kept(generation, key);
        verifyCopyOf(kept, copy, key);
    } catch (const StoreError& error) {
        ::unlink(copy.c_str());
        // The user knows the store, not the name its replacement is made under.
        throw StoreError(error.cause(), store, error.detail());
    } catch (...) {
        ::unlink(copy.c_str());
        throw;
    }
    return copy;
}

void renameOver(const fs::path& copy, const fs::path& store) {
    if (::rename(copy.c_str(), store.c_str()) != 0) {
        throw StoreError(errno == ENOSPC ? StoreErrorCause::DiskFull : StoreErrorCause::Io, store,
                         std::string("rename restored copy: ") + std::strerror(errno));
    }
}

// The store opens: it becomes a generation through SQLite, and is replaced under SQLite's
// EXCLUSIVE lock, unless another program wrote it since.
fs::path replaceReadableStore(const Connection& source, const fs::path& copy,
                              const DatabaseKey& key, std::chrono::local_seconds now,
                              const PlacementCalls& calls, const RestoreHook& step) {
    const fs::path& store = source.file();
    const std::int64_t version = source.queryInt64("PRAGMA main.data_version");
    step(RestoreStep::KeepCurrentStore);
    const auto before = listGenerations(store);
    fs::path kept = keepGeneration(source, key, now, GenerationBytes{true, std::nullopt}, calls);
    // The one it returns may be any generation that held the store already, not only the first.
    const bool made = std::none_of(before.begin(), before.end(), [&](const GenerationName& listed) {
        return kept.filename() == listed.file;
    });
    try {
        const ExclusiveTransaction locked(source);
        if (source.queryInt64("PRAGMA main.data_version") != version) {
            throw StoreError(StoreErrorCause::InUse, store, "written while it was kept");
        }
        removeIdleJournal(store);
        step(RestoreStep::Rename);
        renameOver(copy, store);
    } catch (...) {
        // A restore that does not happen leaves the generations as they were.
        if (made) {
            ::unlink(kept.c_str());
        }
        throw;
    }
    return kept;
}

// Nothing of SQLite has the store open here: it is kept as its bytes are, and a journal beside
// it, which belongs to it and not to the restored file, set aside.
std::optional<fs::path> replaceUnreadableStore(const fs::path& store, const fs::path& copy,
                                               bool exists, std::chrono::local_seconds now,
                                               const PlacementCalls& calls,
                                               const RestoreHook& step) {
    std::optional<fs::path> kept;
    try {
        if (exists) {
            step(RestoreStep::KeepCurrentStore);
            kept = keepUnreadableStore(store, now, calls);
        }
        setAsideJournalOf(store, calls);
        step(RestoreStep::Rename);
        if (exists) {
            renameOver(copy, store);
        } else if (!placeWithoutReplacing(copy, store, calls)) {
            throw StoreError(StoreErrorCause::InUse, store, "made meanwhile; not replaced");
        }
    } catch (...) {
        // The store keeps its bytes, so the generation made of them goes again.
        if (kept) {
            ::unlink(kept->c_str());
        }
        throw;
    }
    return kept;
}

}  // namespace

void checkGeneration(const fs::path& generation, const DatabaseKey& key) {
    const Connection kept(generation, key);
    checkIntegrity(kept, true);
    checkStore(kept, IntegrityCheck::Skip);
}

std::optional<fs::path> restoreGeneration(const fs::path& store, const fs::path& generation,
                                          const DatabaseKey& key, std::chrono::local_seconds now,
                                          const PlacementCalls& calls, const RestoreHook& hook) {
    auto step = [&](RestoreStep next) {
        if (hook) {
            hook(next);
        }
    };
    // The copy an earlier restore left is taken up first: the new copy takes its name.
    takeUpRestoredCopy(store, key, now, calls);
    checkGeneration(generation, key);
    CurrentStore current = lookAtStore(store, key);
    step(RestoreStep::CopyGeneration);
    const fs::path copy = copyBeside(store, generation, key);
    std::optional<fs::path> kept;
    try {
        takeStoresPlace(copy, current);
        if (current.connection) {
            kept = replaceReadableStore(*current.connection, copy, key, now, calls, step);
        } else {
            kept = replaceUnreadableStore(store, copy, current.exists, now, calls, step);
        }
    } catch (...) {
        ::unlink(copy.c_str());
        throw;
    }
    current.connection.reset();
    flushDirectoryOf(store);
    return kept;
}

}  // namespace merkbox::store
