#include "store/private_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "store/store_error.h"

namespace merkbox::store {

namespace {

[[noreturn]] void failIo(const std::filesystem::path& file, const char* operation) {
    throw StoreError(StoreErrorCause::Io, file,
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

void flushFile(const std::filesystem::path& file) {
    flush(file, O_RDONLY);
}

void flushDirectoryOf(const std::filesystem::path& file) {
    std::filesystem::path directory = file.parent_path();
    flush(directory.empty() ? std::filesystem::path(".") : directory, O_RDONLY | O_DIRECTORY);
}

}  // namespace merkbox::store
