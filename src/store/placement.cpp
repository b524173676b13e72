#include "store/placement.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "store/store_error.h"

namespace merkbox::store {

namespace {

// The answers of a file system that does not offer the call at all.
bool unsupported(int error) {
    return error == EPERM || error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS;
}

[[noreturn]] void failPlacement(const std::filesystem::path& to, const char* operation) {
    throw StoreError(errno == ENOSPC ? StoreErrorCause::DiskFull : StoreErrorCause::Io, to,
                     std::string(operation) + ": " + std::strerror(errno));
}

bool placeByReservation(const std::filesystem::path& from, const std::filesystem::path& to) {
    int reservation = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (reservation < 0) {
        if (errno == EEXIST) {
            return false;
        }
        failPlacement(to, "reserve name");
    }
    ::close(reservation);
    if (::rename(from.c_str(), to.c_str()) != 0) {
        const int error = errno;
        ::unlink(to.c_str());
        errno = error;
        failPlacement(to, "rename over reservation");
    }
    return true;
}

}  // namespace

PlacementCalls PlacementCalls::system() {
    return {[](const char* from, const char* to) { return ::link(from, to); },
            [](const char* from, const char* to) {
                return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
            }};
}

bool placeWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to,
                           const PlacementCalls& calls) {
    if (calls.link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return true;
    }
    if (errno == EEXIST) {
        return false;
    }
    if (!unsupported(errno)) {
        failPlacement(to, "link");
    }
    if (calls.renameWithoutReplacing(from.c_str(), to.c_str()) == 0) {
        return true;
    }
    if (errno == EEXIST) {
        return false;
    }
    // Some file systems answer a flag they do not know with EINVAL.
    if (errno != EINVAL && !unsupported(errno)) {
        failPlacement(to, "rename");
    }
    return placeByReservation(from, to);
}

}  // namespace merkbox::store
