#pragma once

namespace merkbox::testing {

// What one child of the crash harness does: its random sequence and how long it may go on.
struct ChildPlan {
    unsigned seed = 0;
    int index = 0;
    int maxOperations = 40;
};

// Runs the program headlessly in the working directory until killed: the main window starts
// (compacting the store), the master password is given, the store's entries are reported,
// then random new entries, changes and deletes are saved through the window's buttons, each
// reported before it is saved and once it is stored. Returns the exit code: 0 after the last
// operation, non-zero after a failure, which is reported first.
int runHarnessChild(const ChildPlan& plan, int reportDescriptor);

}  // namespace merkbox::testing
