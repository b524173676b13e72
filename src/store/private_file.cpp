#include "store/private_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "store/store_error.h"

namespace merkbox::store {

namespace {

[[noreturn]] void failIo(const std::filesystem::path& file, const char* operation) {
    throw StoreError(errno == ENOSPC ? StoreErrorCause::DiskFull : StoreErrorCause::Io, file,
                     std::string(operation) + ": " + std::strerror(errno));
}

void flush(const std::filesystem::path& path, int flags) {
    int descriptor = ::open(path.c_str(), flags | O_CLOEXEC);
    if (descriptor < 0) {
        failIo(path, "open for flush");
    }
    int rc = ::fsync(descriptor);
    int savedErrno = errno;
    ::close(descriptor);
    if (rc != 0) {
        errno = savedErrno;
        failIo(path, "flush");
    }
}

}  // namespace

void createPrivateFile(const std::filesystem::path& file) {
    int descriptor = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        failIo(file, "create");
    }
    ::close(descriptor);
}

// Never used on the store itself: closing a descriptor of a file drops every POSIX lock this
// process holds on it, SQLite's included.
void copyPrivateFile(const std::filesystem::path& from, const std::filesystem::path& to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        failIo(from, "open to copy");
    }
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        errno = error;
        failIo(to, "create copy");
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
        errno = error;
        failIo(to, "copy");
    }
}

void flushFile(const std::filesystem::path& file) {
    flush(file, O_RDONLY);
}

void flushDirectoryOf(const std::filesystem::path& file) {
    std::filesystem::path directory = file.parent_path();
    flush(directory.empty() ? std::filesystem::path(".") : directory, O_RDONLY | O_DIRECTORY);
}

}  // namespace merkbox::store
