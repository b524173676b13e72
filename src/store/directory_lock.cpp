#include "store/directory_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>

#include "store/store_error.h"

namespace merkbox::store {

namespace {

namespace fs = std::filesystem;

// The folder's full name, for the user: a relative one is taken from the working folder, even
// from one that was removed, whose last name the kernel still knows.
fs::path fullName(const fs::path& directory) {
    if (directory.is_absolute()) {
        return directory;
    }
    std::error_code error;
    fs::path base = fs::current_path(error);
    if (error) {
        constexpr std::string_view kRemoved = " (deleted)";
        std::string name = fs::read_symlink("/proc/self/cwd", error).string();
        if (name.ends_with(kRemoved)) {
            name.resize(name.size() - kRemoved.size());
        }
        base = name;
    }
    if (error) {
        return directory;
    }
    fs::path full = (base / directory).lexically_normal();
    return full.has_filename() ? full : full.parent_path();
}

[[noreturn]] void failFolder(const fs::path& directory, int error, const char* operation) {
    StoreErrorCause cause = StoreErrorCause::FolderUnreadable;
    if (error == EACCES || error == EPERM) {
        cause = StoreErrorCause::FolderAccessDenied;
    } else if (error == ENOENT) {
        cause = StoreErrorCause::FolderGone;
    }
    throw StoreError(cause, fullName(directory),
                     std::string(operation) + ": " + std::strerror(error));
}

}  // namespace

DirectoryLock::DirectoryLock(std::filesystem::path directory) : directory_(std::move(directory)) {}

DirectoryLock::~DirectoryLock() {
    if (descriptor_ >= 0) {
        ::close(descriptor_);
    }
}

int DirectoryLock::descriptor() {
    if (descriptor_ < 0) {
        descriptor_ = ::open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (descriptor_ < 0) {
            failFolder(directory_, errno, "open folder");
        }
    }
    return descriptor_;
}

void DirectoryLock::checkFolder() {
    struct stat status {};
    if (::fstat(descriptor(), &status) != 0) {
        failFolder(directory_, errno, "look at folder");
    }
    // A folder removed while open still opens, but no file can be made in it any more.
    if (status.st_nlink == 0) {
        failFolder(directory_, ENOENT, "look at folder");
    }
}

bool DirectoryLock::tryExclusive() {
    if (mode_ == Mode::Exclusive) {
        return true;
    }
    if (mode_ == Mode::Shared) {
        // Upgrading would give up the shared lock while this process has the store open.
        return false;
    }
    int rc;
    do {
        rc = ::flock(descriptor(), LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        if (errno == EWOULDBLOCK) {
            return false;
        }
        throw StoreError(StoreErrorCause::Io, directory_,
                         std::string("lock folder: ") + std::strerror(errno));
    }
    mode_ = Mode::Exclusive;
    return true;
}

void DirectoryLock::shared(const std::filesystem::path& store) {
    if (mode_ == Mode::Shared || held_) {
        return;
    }
    // Another instance holds the lock exclusively only while it compacts; one that hangs there
    // must not keep this one waiting for ever.
    const auto deadline = std::chrono::steady_clock::now() + sharedWait_;
    while (::flock(descriptor(), LOCK_SH | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) {
            throw StoreError(StoreErrorCause::Io, directory_,
                             std::string("lock folder: ") + std::strerror(errno));
        }
        if (std::chrono::steady_clock::now() > deadline) {
            throw StoreError(StoreErrorCause::InUse, store, "another program compacts");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    mode_ = Mode::Shared;
}

bool DirectoryLock::hold() {
    if (!tryExclusive()) {
        return false;
    }
    held_ = true;
    return true;
}

void DirectoryLock::release() {
    if (held_) {
        return;
    }
    if (descriptor_ >= 0) {
        ::flock(descriptor_, LOCK_UN);
    }
    mode_ = Mode::None;
}

void DirectoryLock::letGo() {
    held_ = false;
    release();
}

}  // namespace merkbox::store
