#include "support/unprivileged.h"

#include <grp.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <exception>
#include <string>

namespace merkbox::testing {

namespace {

namespace fs = std::filesystem;

// The ids of the user "nobody" and the group "nogroup" on Debian.
constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

bool isRoot() {
    return ::geteuid() == 0;
}

void handOver(Handover handover) {
    if (::chown(".", kNobody, kNogroup) != 0) {
        ::_exit(120);
    }
    if (handover == Handover::FolderAndFiles) {
        for (const auto& item : fs::recursive_directory_iterator(".")) {
            if (::lchown(item.path().c_str(), kNobody, kNogroup) != 0) {
                ::_exit(121);
            }
        }
    }
}

// Gives up root for good; a child that cannot must not run the body as root.
void dropRoot() {
    if (::setgroups(0, nullptr) != 0 || ::setresgid(kNogroup, kNogroup, kNogroup) != 0 ||
        ::setresuid(kNobody, kNobody, kNobody) != 0 || ::geteuid() == 0) {
        ::_exit(122);
    }
    // Changing the user makes the process undumpable, which would hide /proc/self from the
    // sanitizers.
    ::prctl(PR_SET_DUMPABLE, 1);
}

void writeAll(int descriptor, const std::string& text) {
    std::size_t written = 0;
    while (written < text.size()) {
        ssize_t count = ::write(descriptor, text.data() + written, text.size() - written);
        if (count <= 0) {
            return;
        }
        written += static_cast<std::size_t>(count);
    }
}

std::string readAll(int descriptor) {
    std::string text;
    char buffer[4096];
    ssize_t count;
    while ((count = ::read(descriptor, buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<std::size_t>(count));
    }
    return text;
}

}  // namespace

uid_t unprivilegedUser() {
    return isRoot() ? kNobody : ::geteuid();
}

gid_t unprivilegedGroup() {
    return isRoot() ? kNogroup : ::getegid();
}

std::string runUnprivileged(Handover handover, const std::function<std::string()>& body) {
    int channel[2];
    if (::pipe(channel) != 0) {
        return "no pipe";
    }
    pid_t child = ::fork();
    if (child < 0) {
        return "no fork";
    }
    if (child == 0) {
        ::close(channel[0]);
        if (isRoot()) {
            handOver(handover);
            dropRoot();
        }
        // Nothing may leave the child but its report: an exception would run on through the
        // rest of the test program in the child.
        try {
            writeAll(channel[1], body());
        } catch (const std::exception& error) {
            writeAll(channel[1], std::string("uncaught exception: ") + error.what());
            ::_exit(1);
        } catch (...) {
            writeAll(channel[1], "uncaught exception");
            ::_exit(1);
        }
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string text = readAll(channel[0]);
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFSIGNALED(status)) {
        return text + " [ended by signal " + std::to_string(WTERMSIG(status)) + "]";
    }
    if (WEXITSTATUS(status) != 0) {
        return text + " [ended with status " + std::to_string(WEXITSTATUS(status)) + "]";
    }
    return text;
}

}  // namespace merkbox::testing
