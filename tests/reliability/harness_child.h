#pragma once

#include <string>
#include <vector>

namespace merkbox::testing {

// What one child of the crash harness does: its random sequence, how long it may go on, and the
// master passwords to try at the prompt, in order (the first one is stored at the first start).
struct ChildPlan {
    unsigned seed = 0;
    int index = 0;
    int maxOperations = 40;
    std::vector<std::string> passwords;
};

// Runs the program headlessly in the working directory until killed: the main window starts
// (compacting the store), the master password is given, the password that opened the store and
// the store's entries are reported, then random new entries, changes and deletes are saved
// through the window's buttons and the master password is changed through pwform, each
// reported before it is stored and once it is stored. A start may show nothing but the attempt
// message of a password that no longer opens the store: a seal that does not open or a list
// that does not match its MAC is a failure. Returns the exit code: 0 after the last operation,
// non-zero after a failure, which is reported first.
int runHarnessChild(const ChildPlan& plan, int reportDescriptor);

}  // namespace merkbox::testing
