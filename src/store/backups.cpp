#include "store/backups.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <exception>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "attached_copy.h"
#include "store/backup_retention.h"
#include "store/connection.h"
#include "store/private_file.h"
#include "store/same_content.h"
#include "store/schema.h"
#include "store/store_error.h"

namespace merkbox::store {

namespace {

namespace fs = std::filesystem;

[[noreturn]] void fail(const fs::path& file, const std::string& operation, int error) {
    throw StoreError(error == ENOSPC ? StoreErrorCause::DiskFull : StoreErrorCause::Io, file,
                     operation + ": " + std::strerror(error));
}

void ensureFolder(const fs::path& folder, const fs::path& store) {
    struct stat owner {};
    if (::stat(store.c_str(), &owner) != 0) {
        fail(store, "look at store", errno);
    }
    if (::mkdir(folder.c_str(), 0700) != 0) {
        if (errno != EEXIST) {
            // The folder goes where the store lies: that is the folder the user has to mend.
            const int error = errno;
            throw StoreError(writeRefusalCause(folder).value_or(
                                 error == ENOSPC ? StoreErrorCause::DiskFull : StoreErrorCause::Io),
                             store, std::string("make backup folder: ") + std::strerror(error));
        }
    } else if (::chown(folder.c_str(), owner.st_uid, owner.st_gid) != 0 && errno != EPERM) {
        fail(folder, "give backup folder the store's owner", errno);
    }
    struct stat status {};
    if (::lstat(folder.c_str(), &status) != 0) {
        fail(folder, "look at backup folder", errno);
    }
    // A link or a file under the folder's name is not followed: the backups would land elsewhere.
    if (S_ISLNK(status.st_mode)) {
        throw StoreError(StoreErrorCause::FolderIsALink, folder, "not followed");
    }
    if (!S_ISDIR(status.st_mode)) {
        throw StoreError(StoreErrorCause::NotAFolder, folder, "");
    }
}

bool isFileOf(const fs::path& name, const struct stat& file) {
    struct stat named {};
    return ::lstat(name.c_str(), &named) == 0 && named.st_dev == file.st_dev &&
           named.st_ino == file.st_ino;
}

// The generations that are the file itself under another name.
std::vector<fs::path> generationsLinkedTo(const fs::path& store, const struct stat& file) {
    std::vector<fs::path> linked;
    for (const auto& generation : listGenerations(store)) {
        fs::path name = backupFolderOf(store) / generation.file;
        if (isFileOf(name, file)) {
            linked.push_back(std::move(name));
        }
    }
    return linked;
}

// Gives a copy that `write` makes under a temporary name the generation's name in one step, or
// removes it.
void placeCopy(const fs::path& generation, const PlacementCalls& calls,
               const std::function<void(const fs::path& temporary)>& write) {
    const fs::path temporary = generation.string() + ".neu";
    ::unlink(temporary.c_str());
    try {
        write(temporary);
        if (!placeWithoutReplacing(temporary, generation, calls)) {
            throw StoreError(StoreErrorCause::Io, generation, "name taken meanwhile");
        }
    } catch (const StoreError& error) {
        ::unlink(temporary.c_str());
        // The user knows the backup folder, not the names a copy takes on its way into it; and
        // a folder that refuses to be written is said to do so, whichever step met it first.
        const StoreErrorCause cause = error.cause() == StoreErrorCause::DiskFull
                                          ? error.cause()
                                          : writeRefusalCause(temporary).value_or(error.cause());
        throw StoreError(cause, generation.parent_path(), error.detail());
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
}

// The generations in the backup folder, in no order. A folder that exists but cannot be read
// leaves `failure` set, with what was found until then.
std::vector<GenerationName> generationsInFolder(const fs::path& store, std::error_code& failure) {
    std::vector<GenerationName> generations;
    const fs::path folder = backupFolderOf(store);
    // Neither a folder nor a file under a generation's name is followed where it is a link: what
    // it points to is no generation of this store.
    struct stat status {};
    if (::lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        return generations;
    }
    for (fs::directory_iterator item(folder, failure), end; !failure && item != end;
         item.increment(failure)) {
        auto generation = parseGenerationName(item->path().filename().string());
        if (!generation) {
            continue;
        }
        std::error_code unknown;
        const fs::file_status file = item->symlink_status(unknown);
        if (unknown && unknown != std::errc::no_such_file_or_directory) {
            failure = unknown;
            break;
        }
        if (fs::is_regular_file(file)) {
            generations.push_back(std::move(*generation));
        }
    }
    // Removed meanwhile: no generations in it.
    if (failure == std::errc::no_such_file_or_directory) {
        failure.clear();
    }
    return generations;
}

bool holdsSameContent(const Connection& store, const fs::path& generation, const DatabaseKey& key) {
    // A start killed between linking the generation and the rename left the store's file there:
    // the same file, which a second connection could not even read under this one's lock.
    struct stat current {};
    if (::stat(store.file().c_str(), &current) == 0 && isFileOf(generation, current)) {
        return true;
    }
    try {
        Connection kept(generation, key);
        return !contentDifference(store, kept).has_value();
    } catch (const StoreError& error) {
        // A generation this run can no longer judge is not one that does not open: a needless
        // generation would push an older one out of the retention.
        if (error.cause() == StoreErrorCause::KeyForgotten) {
            throw;
        }
        // A generation that does not open is no reason not to make a new one.
        return false;
    }
}

// Through SQLite, which keeps its locks on the store; the connection is in no transaction.
void exportStore(const Connection& source, const fs::path& to, const DatabaseKey& key) {
    AttachedCopy attached(source, to, key);
    {
        // One read transaction, so that the copy is one state of the store.
        source.execute("BEGIN");
        try {
            attached.exportStore();
            source.execute("COMMIT");
        } catch (...) {
            try {
                source.execute("ROLLBACK");
            } catch (const StoreError&) {
                // The failed statement ended the transaction already.
            }
            throw;
        }
    }
    attached.detach();
    flushFile(to);
}

// No wider than the store's permissions, with its owner and group where this process may give
// them; a generation this process cannot give away stays private to it.
void narrowToStore(const fs::path& file, const struct stat& store) {
    if (::chmod(file.c_str(), store.st_mode & 0600) != 0) {
        fail(file, "narrow permissions", errno);
    }
    if (::chown(file.c_str(), store.st_uid, store.st_gid) != 0 && errno != EPERM) {
        fail(file, "give generation the store's owner", errno);
    }
}

fs::path freeName(const fs::path& folder, std::chrono::local_seconds now) {
    for (int number = 1; number <= 1000; ++number) {
        fs::path name = folder / generationFileName(now, number);
        struct stat status {};
        if (::lstat(name.c_str(), &status) != 0 && errno == ENOENT) {
            return name;
        }
    }
    throw StoreError(StoreErrorCause::Io, folder, "every generation name of this second is taken");
}

}  // namespace

fs::path backupFolderOf(const fs::path& store) {
    return store.has_parent_path() ? store.parent_path() / kBackupFolderName
                                   : fs::path(kBackupFolderName);
}

fs::path keepGeneration(const Connection& source, const DatabaseKey& key,
                        std::chrono::local_seconds now, const GenerationBytes& bytes,
                        const PlacementCalls& calls) {
    const fs::path& store = source.file();
    const fs::path folder = backupFolderOf(store);
    ensureFolder(folder, store);
    for (const auto& latest : latestGenerations(listGenerations(store), now)) {
        if (fs::path kept = folder / latest.file; holdsSameContent(source, kept, key)) {
            return kept;
        }
    }
    fs::path generation = freeName(folder, now);
    // A link's name is not flushed here: until the folder reaches the disk with the next prune,
    // a crash can cost only this generation, whose content the compacted store holds as well.
    if (bytes.link && calls.link(store.c_str(), generation.c_str()) == 0) {
        return generation;
    }
    // A verified copy, put in place under its name in one step.
    struct stat status {};
    if (::stat(store.c_str(), &status) != 0) {
        fail(store, "look at store", errno);
    }
    placeCopy(generation, calls, [&](const fs::path& temporary) {
        if (bytes.copyOf) {
            copyPrivateFile(*bytes.copyOf, temporary);
        } else {
            exportStore(source, temporary, key);
        }
        narrowToStore(temporary, status);
        verifyCopyOf(source, temporary, key);
    });
    flushDirectoryOf(generation);
    return generation;
}

fs::path keepGeneration(const fs::path& store, const DatabaseKey& key,
                        std::chrono::local_seconds now, const PlacementCalls& calls) {
    const Connection source(store, key);
    return keepGeneration(source, key, now, GenerationBytes{}, calls);
}

std::vector<GenerationName> listGenerations(const fs::path& store) {
    std::error_code unread;
    // Dated after the end of time, none is dated ahead: by date alone.
    return newestFirst(generationsInFolder(store, unread), std::chrono::local_seconds::max());
}

std::vector<GenerationName> listGenerationsToShow(const fs::path& store,
                                                  std::chrono::local_seconds now) {
    std::error_code failure;
    auto generations = generationsInFolder(store, failure);
    if (failure) {
        const fs::path folder = backupFolderOf(store);
        std::error_code unknown;
        // The user is told the folder in full: its name alone does not say where it is.
        const fs::path full = fs::absolute(folder, unknown).lexically_normal();
        const bool denied = failure == std::errc::permission_denied ||
                            failure == std::errc::operation_not_permitted;
        throw StoreError(
            denied ? StoreErrorCause::FolderAccessDenied : StoreErrorCause::FolderUnreadable,
            unknown ? folder : full, "read backup folder: " + failure.message());
    }
    return newestFirst(std::move(generations), now);
}

bool otherNamesAreGenerations(const fs::path& store, const struct stat& status) {
    return generationsLinkedTo(store, status).size() + 1 == status.st_nlink;
}

std::size_t pruneGenerations(const fs::path& store, const DatabaseKey& key,
                             std::chrono::local_seconds now) {
    const auto generations = listGenerations(store);
    const auto doomed = generationsToPrune(generations, now);
    if (doomed.empty()) {
        return 0;
    }
    const fs::path folder = backupFolderOf(store);
    {
        // The store's content must stay in a generation that is known to hold it. The retention
        // keeps both candidates; a failure of the first is what is reported when neither holds it.
        const Connection current(store, key);
        std::exception_ptr firstFailure;
        bool verified = false;
        for (const auto& latest : latestGenerations(generations, now)) {
            try {
                verifyCopyOf(current, folder / latest.file, key);
                verified = true;
                break;
            } catch (const StoreError&) {
                if (!firstFailure) {
                    firstFailure = std::current_exception();
                }
            }
        }
        if (!verified && firstFailure) {
            std::rethrow_exception(firstFailure);
        }
    }
    std::size_t removed = 0;
    for (const auto& file : doomed) {
        const fs::path name = folder / file;
        if (::unlink(name.c_str()) == 0) {
            ++removed;
        } else if (errno != ENOENT) {
            fail(name, "remove old generation", errno);
        }
    }
    flushDirectoryOf(folder / doomed.front());
    return removed;
}

std::optional<GenerationName> newestReadableGeneration(const fs::path& store,
                                                       const DatabaseKey& key,
                                                       std::chrono::local_seconds now) {
    std::optional<GenerationName> readable;
    for (auto& generation : newestFirst(listGenerations(store), now)) {
        try {
            const Connection kept(backupFolderOf(store) / generation.file, key);
            checkIntegrity(kept, false);
            if (kept.queryInt64("SELECT count(*) FROM " +
                                quoteIdentifier(std::string(kEntriesTable))) > 0) {
                return std::move(generation);
            }
            if (!readable) {
                readable = std::move(generation);
            }
        } catch (const StoreError& error) {
            // Naming another one would be wrong when this one may open after all.
            if (error.cause() == StoreErrorCause::KeyForgotten) {
                throw;
            }
            // Another one may still open.
        }
    }
    return readable;
}

void forgetLinkedGeneration(const fs::path& store) {
    struct stat status {};
    if (::lstat(store.c_str(), &status) != 0) {
        return;
    }
    for (const auto& name : generationsLinkedTo(store, status)) {
        ::unlink(name.c_str());
    }
}

fs::path keepUnreadableStore(const fs::path& store, std::chrono::local_seconds now,
                             const PlacementCalls& calls) {
    const fs::path folder = backupFolderOf(store);
    ensureFolder(folder, store);
    fs::path generation = freeName(folder, now);
    if (calls.link(store.c_str(), generation.c_str()) != 0) {
        placeCopy(generation, calls,
                  [&](const fs::path& temporary) { copyPrivateFile(store, temporary); });
    }
    flushDirectoryOf(generation);
    return generation;
}

std::chrono::local_seconds localTimeNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (::localtime_r(&now, &local) == nullptr) {
        return std::chrono::local_seconds{std::chrono::seconds{now}};
    }
    using namespace std::chrono;
    const local_days today{year{local.tm_year + 1900} /
                           month{static_cast<unsigned>(local.tm_mon + 1)} /
                           day{static_cast<unsigned>(local.tm_mday)}};
    return today + hours{local.tm_hour} + minutes{local.tm_min} + seconds{local.tm_sec};
}

}  // namespace merkbox::store
