#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>

namespace merkbox::testing {

// File permissions do not bind root, and the tests run as root on the build machine. So a test
// of a file or folder the user may not read runs its steps in a child process as a user the
// permissions do bind: "nobody" when the tests run as root, the test's own user otherwise.
uid_t unprivilegedUser();
gid_t unprivilegedGroup();

// What the child is given before it drops root: the working folder alone, or the folder with
// everything in it. A no-op when the tests do not run as root.
enum class Handover { Folder, FolderAndFiles };

// Runs `body` in a child process as the unprivileged user, in the same working folder, and
// returns the text the body returned. A body that throws, or a child that ends another way, is
// described instead: "uncaught exception: ... [ended with status 1]", " [ended by signal 6]".
std::string runUnprivileged(Handover handover, const std::function<std::string()>& body);

}  // namespace merkbox::testing
