#include "store/backups.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "store/backup_retention.h"
#include "store/connection.h"
#include "store/private_file.h"
#include "store/same_content.h"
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
            fail(folder, "make backup folder", errno);
        }
    } else if (::chown(folder.c_str(), owner.st_uid, owner.st_gid) != 0 && errno != EPERM) {
        fail(folder, "give backup folder the store's owner", errno);
    }
    struct stat status {};
    // A link or a file under the folder's name is not followed: the backups would land elsewhere.
    if (::lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        throw StoreError(StoreErrorCause::Io, folder, "not a folder");
    }
}

std::optional<fs::path> newestGeneration(const fs::path& folder) {
    std::optional<GenerationName> newest;
    std::error_code error;
    for (const auto& item : fs::directory_iterator(folder, error)) {
        const auto generation = parseGenerationName(item.path().filename().string());
        if (generation &&
            (!newest || generation->made > newest->made ||
             (generation->made == newest->made && generation->file.size() > newest->file.size()))) {
            newest = generation;
        }
    }
    if (!newest) {
        return std::nullopt;
    }
    return folder / newest->file;
}

bool holdsSameContent(const Connection& store, const fs::path& generation, const DatabaseKey& key) {
    try {
        Connection kept(generation, key);
        return !contentDifference(store, kept).has_value();
    } catch (const StoreError&) {
        // A generation that does not open is no reason not to make a new one.
        return false;
    }
}

void copyBytes(const fs::path& from, const fs::path& to, mode_t mode) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        fail(from, "open store", errno);
    }
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode & 0600);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        fail(to, "create generation", error);
    }
    std::vector<char> buffer(1 << 16);
    int error = 0;
    while (error == 0) {
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got == 0) {
            break;
        }
        if (got < 0) {
            error = errno == EINTR ? 0 : errno;
            continue;
        }
        for (ssize_t written = 0; written < got && error == 0;) {
            const ssize_t put =
                ::write(out, buffer.data() + written, static_cast<std::size_t>(got - written));
            if (put < 0) {
                error = errno == EINTR ? 0 : errno;
            } else {
                written += put;
            }
        }
    }
    if (error == 0 && ::fsync(out) != 0) {
        error = errno;
    }
    ::close(in);
    ::close(out);
    if (error != 0) {
        fail(to, "copy store", error);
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

fs::path keepGeneration(const fs::path& store, const DatabaseKey& key,
                        std::chrono::local_seconds now, const PlacementCalls& calls) {
    const fs::path folder = backupFolderOf(store);
    ensureFolder(folder, store);
    const Connection source(store, key);
    if (auto newest = newestGeneration(folder); newest && holdsSameContent(source, *newest, key)) {
        return *newest;
    }
    const fs::path generation = freeName(folder, now);
    if (calls.link(store.c_str(), generation.c_str()) == 0) {
        flushDirectoryOf(generation);
        return generation;
    }
    // Without hard links: a verified copy, put in place under its name in one step.
    struct stat status {};
    if (::stat(store.c_str(), &status) != 0) {
        fail(store, "look at store", errno);
    }
    const fs::path temporary = generation.string() + ".neu";
    ::unlink(temporary.c_str());
    try {
        copyBytes(store, temporary, status.st_mode);
        verifyCopyOf(source, temporary, key);
        if (!placeWithoutReplacing(temporary, generation, calls)) {
            throw StoreError(StoreErrorCause::Io, generation, "name taken meanwhile");
        }
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
    flushDirectoryOf(generation);
    return generation;
}

}  // namespace merkbox::store
