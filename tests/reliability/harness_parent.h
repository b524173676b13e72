#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

namespace merkbox::testing {

struct HarnessOptions {
    int kills = 200;
    unsigned seed = 1;
};

// What a run of the crash harness counted.
struct HarnessFigures {
    int kills = 0;
    int killsDuringStart = 0;
    int starts = 0;
    int completedStarts = 0;
    std::size_t entriesChecked = 0;
    std::size_t entriesLost = 0;
    std::size_t entriesUnexpected = 0;
    int operationsInFlight = 0;
    int operationsInFlightLanded = 0;
    int passwordChanges = 0;  // completed ones
    int passwordChangesInFlight = 0;
    int passwordChangesInFlightLanded = 0;
    // Everything that must not happen, in words: a store that does not open, a stray file, a
    // reordered store, a child that failed or hung.
    std::vector<std::string> failures;

    bool passed() const { return entriesLost == 0 && entriesUnexpected == 0 && failures.empty(); }
};

// Forks children that run the program in a fresh temporary folder and kills each with SIGKILL
// at a random moment, during its start-up or during one of its saves, deletes and password
// changes, until the number of kills is reached; every completed start checks the store against
// what was reported stored, the password that opened it included, and a last start in this
// process checks it once more, with every seal and the list MAC. The folder is removed after a
// run without failures and kept for inspection otherwise.
HarnessFigures runCrashHarness(const HarnessOptions& options, std::ostream& log);

}  // namespace merkbox::testing
