#include "store/compaction.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "attached_copy.h"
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

fs::path journalOf(const fs::path& file) {
    return fs::path(file.string() + "-journal");
}

void removeCopy(const fs::path& copy) {
    std::error_code ignored;
    fs::remove(copy, ignored);
    fs::remove(journalOf(copy), ignored);
}

void removeStaleCopy(const fs::path& copy) {
    std::error_code error;
    fs::remove(journalOf(copy), error);
    if (!error) {
        fs::remove(copy, error);
    }
    if (error) {
        throw StoreError(StoreErrorCause::Io, copy, "remove stale copy: " + error.message());
    }
}

// Returns the store's data version at the copy, so that the rename can tell whether another
// program wrote the store between the copy and the rename.
std::int64_t writeCopy(const Connection& source, const fs::path& copy, const DatabaseKey& key) {
    AttachedCopy attached(source, copy, key);
    std::int64_t version = 0;
    {
        ExclusiveTransaction locked(source);
        version = source.queryInt64("PRAGMA main.data_version");
        attached.exportStore();
        locked.commit();
    }
    attached.detach();
    return version;
}

// The copy takes the store's place, so it takes the store's owner, group and permissions as
// well: a read-only store stays read-only and one shared with a group stays shared. Where the
// file system refuses them, the store is not replaced, since it would change hands.
void keepOwnerAndPermissions(const fs::path& store, const fs::path& copy) {
    struct stat original {};
    if (::stat(store.c_str(), &original) != 0) {
        throw StoreError(StoreErrorCause::Io, store,
                         std::string("look at store: ") + std::strerror(errno));
    }
    int descriptor = ::open(copy.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        throw StoreError(StoreErrorCause::Io, copy,
                         std::string("open copy: ") + std::strerror(errno));
    }
    struct stat current {};
    const char* failed = nullptr;
    if (::fstat(descriptor, &current) != 0) {
        failed = "look at copy";
    } else if ((current.st_uid != original.st_uid || current.st_gid != original.st_gid) &&
               ::fchown(descriptor, original.st_uid, original.st_gid) != 0) {
        failed = "keep owner and group";
    } else if (::fchmod(descriptor, original.st_mode & 07777) != 0) {
        failed = "keep permissions";
    }
    const int error = errno;
    ::close(descriptor);
    if (failed != nullptr) {
        throw StoreError(StoreErrorCause::Io, copy,
                         std::string(failed) + ": " + std::strerror(error));
    }
}

// Why the store as it was is no generation, when the compaction fails before or after keeping
// it: named by the store, never by the copy, which the user does not know.
StoreError compactionFailure(const StoreError& error, const fs::path& store, const fs::path& copy) {
    StoreErrorCause cause = error.cause();
    if (cause == StoreErrorCause::Io) {
        cause = writeRefusalCause(copy).value_or(cause);
    }
    return StoreError(cause, store, error.detail());
}

// Taken up before the prune could remove the generation it is a copy of; one that cannot be
// taken up now waits for a later start.
void takeUpRestoredCopyIfPossible(const fs::path& store, const DatabaseKey& key,
                                  const BackupPlan& backup) {
    try {
        takeUpRestoredCopy(store, key, backup.now, backup.calls);
    } catch (const StoreError&) {
        // Nothing of the compaction depends on it.
    }
}

// The compaction is done; old generations that cannot go now go at a later start.
void pruneIfPossible(const fs::path& store, const DatabaseKey& key,
                     std::chrono::local_seconds now) {
    try {
        pruneGenerations(store, key, now);
    } catch (const StoreError&) {
        // Kept until a start that can verify the newest generation.
    }
}

}  // namespace

void compactStore(const fs::path& store, const fs::path& copy, const DatabaseKey& key,
                  const CompactionHook& hook, const std::optional<BackupPlan>& backup,
                  std::optional<StoreError>* missingGeneration) {
    auto step = [&](CompactionStep next) {
        if (hook) {
            hook(next, copy);
        }
    };
    // The first reason is the one to mend; what fails after it follows from it or matters less.
    auto noGeneration = [&](const StoreError& why) {
        if (backup && missingGeneration != nullptr && !*missingGeneration) {
            missingGeneration->emplace(why);
        }
    };
    bool copyBegun = false;
    std::optional<fs::path> generation;
    // A failed compaction leaves the store as it was, without a generation linked to it.
    auto undo = [&] {
        if (copyBegun) {
            removeCopy(copy);
        }
        if (generation) {
            forgetLinkedGeneration(store);
        }
    };
    try {
        // Renaming over a link would cut off the file it points to.
        struct stat status {};
        if (::lstat(store.c_str(), &status) != 0) {
            throw StoreError(StoreErrorCause::Io, store,
                             std::string("look at store: ") + std::strerror(errno));
        }
        if (!S_ISREG(status.st_mode)) {
            throw StoreError(S_ISLNK(status.st_mode) ? StoreErrorCause::StoreIsALink
                                                     : StoreErrorCause::StoreNotAFile,
                             store, "not compacted");
        }
        // Renaming over one of several names would split the file: the other names would keep
        // the old one, and whatever writes through them would be lost to this one.
        if (status.st_nlink > 1 && !otherNamesAreGenerations(store, status)) {
            throw StoreError(StoreErrorCause::StoreHasOtherNames, store, "not compacted");
        }
        // Opening and reading the store rolls back a journal left by a crash. A store that
        // cannot be read stops here, before any file is touched, even a stale copy.
        Connection source(store, key);
        checkStore(source, IntegrityCheck::Quick);
        step(CompactionStep::RemoveStaleCopy);
        removeStaleCopy(copy);
        if (backup) {
            takeUpRestoredCopyIfPossible(store, key, *backup);
        }
        copyBegun = true;
        step(CompactionStep::WriteCopy);
        const std::int64_t copiedVersion = writeCopy(source, copy, key);
        step(CompactionStep::FlushCopy);
        flushFile(copy);
        ExclusiveTransaction locked(source);
        if (source.queryInt64("PRAGMA main.data_version") != copiedVersion) {
            throw StoreError(StoreErrorCause::InUse, store, "written while it was copied");
        }
        step(CompactionStep::VerifyCopy);
        verifyCopyOf(source, copy, key);
        keepOwnerAndPermissions(store, copy);
        if (backup) {
            step(CompactionStep::KeepGeneration);
            // The store is not at stake: the copy that replaces it holds the same content.
            try {
                generation = keepGeneration(source, key, backup->now, GenerationBytes{true, copy},
                                            backup->calls);
            } catch (const StoreError& error) {
                noGeneration(error);
            }
        }
        step(CompactionStep::Rename);
        removeIdleJournal(store);
        if (::rename(copy.c_str(), store.c_str()) != 0) {
            throw StoreError(StoreErrorCause::Io, store,
                             std::string("rename copy: ") + std::strerror(errno));
        }
    } catch (const StoreError& error) {
        undo();
        // A copied generation stays, holding the store as it still is.
        struct stat kept {};
        if (!generation || ::lstat(generation->c_str(), &kept) != 0) {
            noGeneration(compactionFailure(error, store, copy));
        }
        throw;
    } catch (...) {
        undo();
        throw;
    }
    step(CompactionStep::FlushDirectory);
    flushDirectoryOf(store);
    if (generation) {
        step(CompactionStep::PruneGenerations);
        pruneIfPossible(store, key, backup->now);
    }
}

}  // namespace merkbox::store
