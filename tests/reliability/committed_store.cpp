#include "reliability/committed_store.h"

#include <algorithm>

namespace merkbox::testing {

namespace {

struct Difference {
    std::size_t missing = 0;
    std::size_t extra = 0;
};

// Entry by entry, regardless of order: what the expected entries lack in the found ones, and
// what is found beyond them.
Difference compare(const std::vector<Entry>& expected, std::vector<Entry> found) {
    Difference difference;
    for (const auto& entry : expected) {
        auto match = std::find(found.begin(), found.end(), entry);
        if (match == found.end()) {
            ++difference.missing;
        } else {
            found.erase(match);
        }
    }
    difference.extra = found.size();
    return difference;
}

}  // namespace

bool CommittedStore::begin(const Operation& operation) {
    if (inFlight_) {
        return false;
    }
    inFlight_ = operation;
    return true;
}

bool CommittedStore::done() {
    if (!inFlight_) {
        return false;
    }
    bool applied = applyOperation(entries_, *inFlight_);
    if (inFlight_->kind == Operation::Kind::Password) {
        password_ = inFlight_->target;
    }
    inFlight_.reset();
    return applied;
}

std::vector<std::string> CommittedStore::passwords() const {
    std::vector<std::string> passwords{password_};
    if (inFlight_ && inFlight_->kind == Operation::Kind::Password) {
        passwords.push_back(inFlight_->target);
    }
    return passwords;
}

StoreCheck CommittedStore::check(const std::vector<Entry>& found, const std::string& openedWith) {
    StoreCheck result;
    result.checked = entries_.size();
    result.inFlight = inFlight_.has_value();
    // A password change either stored its password with every secret sealed anew, or nothing.
    if (inFlight_ && inFlight_->kind == Operation::Kind::Password) {
        result.passwordInFlight = true;
        result.inFlightLanded = openedWith == inFlight_->target;
        if (result.inFlightLanded) {
            password_ = inFlight_->target;
        }
        inFlight_.reset();
    }
    result.wrongPassword = openedWith != password_;
    password_ = openedWith;
    std::vector<std::vector<Entry>> candidates{entries_};
    if (inFlight_) {
        std::vector<Entry> landed = entries_;
        if (applyOperation(landed, *inFlight_)) {
            candidates.push_back(std::move(landed));
        }
    }
    inFlight_.reset();
    if (found == candidates.front()) {
        entries_ = found;
        return result;
    }
    if (candidates.size() == 2 && found == candidates.back()) {
        result.inFlightLanded = true;
        entries_ = found;
        return result;
    }
    // The candidate nearest to what was found tells what went wrong.
    Difference best = compare(candidates.front(), found);
    for (const auto& candidate : candidates) {
        Difference difference = compare(candidate, found);
        if (difference.missing + difference.extra < best.missing + best.extra) {
            best = difference;
        }
    }
    result.lost = best.missing;
    result.unexpected = best.extra;
    result.reordered = best.missing == 0 && best.extra == 0;
    entries_ = found;
    return result;
}

}  // namespace merkbox::testing
