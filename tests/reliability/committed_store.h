#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "reliability/harness_report.h"

namespace merkbox::testing {

// How the entries a completed start found compare with what had to be there.
struct StoreCheck {
    std::size_t checked = 0;        // entries that had to be found
    std::size_t lost = 0;           // of those, missing or holding other values
    std::size_t unexpected = 0;     // found, though never saved or reported deleted
    bool reordered = false;         // the right entries, in another table order
    bool wrongPassword = false;     // the store opened with a password it must no longer hold
    bool inFlight = false;          // an operation had begun without its end being reported
    bool passwordInFlight = false;  // that operation was a password change
    bool inFlightLanded = false;

    bool passed() const { return lost == 0 && unexpected == 0 && !reordered && !wrongPassword; }
};

// What the harness knows to be stored: every entry whose save or delete a child reported
// complete, the master password last reported changed, and the one operation that was under way
// when the child was killed, which may or may not have reached the store.
class CommittedStore {
  public:
    explicit CommittedStore(std::string password) : password_(std::move(password)) {}

    // The master passwords a start tries, in this order: the one known to be stored, then the
    // one a password change under way at the kill may have stored.
    std::vector<std::string> passwords() const;

    // False when an operation is already under way: a child began two at once.
    bool begin(const Operation& operation);
    // False when no operation was under way, or its target was not stored.
    bool done();

    // Checks the entries a completed start found and the password it opened the store with.
    // Afterwards they are what is known to be stored, so that one fault is counted once.
    StoreCheck check(const std::vector<Entry>& found, const std::string& openedWith);

    const std::vector<Entry>& entries() const { return entries_; }

  private:
    std::vector<Entry> entries_;
    std::string password_;
    std::optional<Operation> inFlight_;
};

}  // namespace merkbox::testing
