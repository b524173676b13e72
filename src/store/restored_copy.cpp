#include "store/restored_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "store/backups.h"
#include "store/connection.h"
#include "store/restore.h"
#include "store/same_content.h"
#include "store/store_error.h"

namespace merkbox::store {

namespace {

namespace fs = std::filesystem;

[[noreturn]] void fail(const fs::path& file, const std::string& operation) {
    throw StoreError(StoreErrorCause::Io, file, operation + ": " + std::strerror(errno));
}

// Reads a file whole; nothing of SQLite has it open in this process (see copyPrivateFile).
std::vector<char> bytesOf(const fs::path& file, off_t size) {
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        fail(file, "open to compare");
    }
    std::vector<char> bytes(static_cast<std::size_t>(size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::read(descriptor, bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            const int error = got == 0 ? EIO : errno;
            ::close(descriptor);
            errno = error;
            fail(file, "read to compare");
        }
        done += static_cast<std::size_t>(got);
    }
    ::close(descriptor);
    return bytes;
}

bool sameFile(const struct stat& one, const struct stat& other) {
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// The restore copies a generation byte for byte: most copies are found so, without the key.
// A generation that is the store's file under a second name is left to the comparison of
// records, since reading it here would drop SQLite's locks on the store.
bool isByteCopyOfAGeneration(const fs::path& store, const fs::path& copy,
                             const struct stat& copyStatus) {
    struct stat storeStatus {};
    const bool storeExists = ::stat(store.c_str(), &storeStatus) == 0;
    std::vector<char> copyBytes;
    for (const auto& generation : listGenerations(store)) {
        const fs::path file = backupFolderOf(store) / generation.file;
        struct stat status {};
        if (::lstat(file.c_str(), &status) != 0 || status.st_size != copyStatus.st_size ||
            (storeExists && sameFile(status, storeStatus))) {
            continue;
        }
        if (copyBytes.empty()) {
            copyBytes = bytesOf(copy, copyStatus.st_size);
        }
        if (bytesOf(file, status.st_size) == copyBytes) {
            return true;
        }
    }
    return false;
}

// Whether the file holds the records of the opened copy; one that does not open holds nothing
// of it. A file this run can no longer judge stops the take-up.
bool holdsSameRecords(const Connection& copy, const fs::path& file, const DatabaseKey& key) {
    try {
        const Connection other(file, key);
        return !contentDifference(copy, other).has_value();
    } catch (const StoreError& error) {
        if (error.cause() == StoreErrorCause::KeyForgotten) {
            throw;
        }
        return false;
    }
}

// Whether the copy holds something that neither the store nor any generation holds.
bool holdsSomethingOfItsOwn(const fs::path& store, const fs::path& copy, const struct stat& status,
                            const DatabaseKey& key) {
    if (!S_ISREG(status.st_mode) || isByteCopyOfAGeneration(store, copy, status)) {
        return false;
    }
    try {
        checkGeneration(copy, key);
    } catch (const StoreError& error) {
        if (error.cause() == StoreErrorCause::KeyForgotten ||
            error.cause() == StoreErrorCause::InUse) {
            throw;
        }
        // A copy cut off while it was written, or no store at all.
        return false;
    }
    const Connection opened(copy, key);
    if (holdsSameRecords(opened, store, key)) {
        return false;
    }
    for (const auto& generation : listGenerations(store)) {
        if (holdsSameRecords(opened, backupFolderOf(store) / generation.file, key)) {
            return false;
        }
    }
    return true;
}

}  // namespace

fs::path restoredCopyOf(const fs::path& store) {
    return fs::path(store.string() + ".wiederhergestellt");
}

void takeUpRestoredCopy(const fs::path& store, const DatabaseKey& key,
                        std::chrono::local_seconds now, const PlacementCalls& calls) {
    const fs::path copy = restoredCopyOf(store);
    struct stat status {};
    if (::lstat(copy.c_str(), &status) != 0) {
        if (errno == ENOENT) {
            return;
        }
        fail(copy, "look at restored copy");
    }
    if (holdsSomethingOfItsOwn(store, copy, status, key)) {
        // Its name in the backup folder reaches the disk before the copy goes.
        keepUnreadableStore(copy, now, calls);
    }
    if (::unlink(copy.c_str()) != 0 && errno != ENOENT) {
        fail(copy, "remove restored copy");
    }
}

}  // namespace merkbox::store
