#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "reliability/harness_report.h"

namespace merkbox::testing {

// How the entries a completed start found compare with what had to be there.
struct StoreCheck {
    std::size_t checked = 0;     // entries that had to be found
    std::size_t lost = 0;        // of those, missing or holding other values
    std::size_t unexpected = 0;  // found, though never saved or reported deleted
    bool reordered = false;      // the right entries, in another table order
    bool inFlight = false;       // an operation had begun without its end being reported
    bool inFlightLanded = false;

    bool passed() const { return lost == 0 && unexpected == 0 && !reordered; }
};

// What the harness knows to be stored: every entry whose save or delete a child reported
// complete, and the one operation that was under way when the child was killed, which may or
// may not have reached the store.
class CommittedStore {
  public:
    // False when an operation is already under way: a child began two at once.
    bool begin(const Operation& operation);
    // False when no operation was under way, or its target was not stored.
    bool done();

    // Checks the entries a completed start found. Afterwards they are what is known to be
    // stored, so that one fault is counted once.
    StoreCheck check(const std::vector<Entry>& found);

    const std::vector<Entry>& entries() const { return entries_; }

  private:
    std::vector<Entry> entries_;
    std::optional<Operation> inFlight_;
};

}  // namespace merkbox::testing
