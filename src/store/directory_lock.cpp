#include "store/directory_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "store/store_error.h"

namespace merkbox::store {

namespace {

constexpr std::chrono::seconds kSharedWait{30};

}  // namespace

DirectoryLock::DirectoryLock(const std::filesystem::path& directory) : directory_(directory) {
    descriptor_ = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor_ < 0) {
        throw StoreError(StoreErrorCause::Io, directory_,
                         std::string("open folder: ") + std::strerror(errno));
    }
}

DirectoryLock::~DirectoryLock() {
    ::close(descriptor_);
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
        rc = ::flock(descriptor_, LOCK_EX | LOCK_NB);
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

void DirectoryLock::shared() {
    if (mode_ == Mode::Shared) {
        return;
    }
    // Another instance holds the lock exclusively only while it compacts; one that hangs there
    // must not keep this one waiting for ever.
    const auto deadline = std::chrono::steady_clock::now() + kSharedWait;
    while (::flock(descriptor_, LOCK_SH | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) {
            throw StoreError(StoreErrorCause::Io, directory_,
                             std::string("lock folder: ") + std::strerror(errno));
        }
        if (std::chrono::steady_clock::now() > deadline) {
            throw StoreError(StoreErrorCause::InUse, directory_, "another program compacts");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    mode_ = Mode::Shared;
}

void DirectoryLock::release() {
    ::flock(descriptor_, LOCK_UN);
    mode_ = Mode::None;
}

}  // namespace merkbox::store
