#include "import_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "command_failure.h"
#include "command_texts.h"

namespace merkbox::cli {

namespace {

constexpr std::size_t kLongestImport = kLongestImportMegabytes * 1024 * 1024;

// Closes the file however the reading ends.
class OpenFile {
  public:
    explicit OpenFile(int descriptor) : descriptor_(descriptor) {}
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile() { ::close(descriptor_); }
    int descriptor() const { return descriptor_; }

  private:
    int descriptor_;
};

[[noreturn]] void cannotRead(const std::filesystem::path& file, int error) {
    if (error == ENOENT) {
        throw CommandFailure("Die Datei " + quotedFile(file) + " gibt es nicht.");
    }
    throw CommandFailure("Die Datei " + quotedFile(file) +
                         " kann nicht gelesen werden: " + reasonOf(error));
}

[[noreturn]] void tooLong(const std::filesystem::path& file) {
    const std::string limit = std::to_string(kLongestImportMegabytes) + " MB";
    throw CommandFailure("Die Datei " + quotedFile(file) + " ist größer als " + limit +
                         "; Merkbox liest höchstens " + limit + " ein.");
}

}  // namespace

secret::SecretString readImportFile(const std::filesystem::path& file) {
    // Without blocking, so that opening a pipe without a writer does not wait for one.
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (descriptor < 0) {
        cannotRead(file, errno);
    }
    const OpenFile open(descriptor);
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
        cannotRead(file, errno);
    }
    if (S_ISDIR(status.st_mode)) {
        cannotRead(file, EISDIR);
    }
    if (!S_ISREG(status.st_mode)) {
        throw CommandFailure("Die Datei " + quotedFile(file) +
                             " ist keine gewöhnliche Datei; Merkbox liest nur gewöhnliche "
                             "Dateien ein.");
    }
    if (static_cast<std::size_t>(status.st_size) > kLongestImport) {
        tooLong(file);
    }
    secret::SecretString text;
    text.reserve(static_cast<std::size_t>(status.st_size) + 1);
    std::array<char, 65536> buffer{};
    const secret::WipedOnExit wipeBuffer(buffer);
    for (;;) {
        const ssize_t got = ::read(descriptor, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            const int error = errno;
            secret::wipe(text);
            cannotRead(file, error);
        }
        if (got == 0) {
            break;
        }
        // A file that grows while it is read is held to the same bound.
        if (text.size() + static_cast<std::size_t>(got) > kLongestImport) {
            secret::wipe(text);
            tooLong(file);
        }
        text.append(buffer.data(), static_cast<std::size_t>(got));
    }
    return text;
}

}  // namespace merkbox::cli
