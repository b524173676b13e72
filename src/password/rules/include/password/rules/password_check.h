#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "store/record_source.h"
#include "ui/controls.h"
#include "ui/form.h"

namespace merkbox::password {

// Whether a typed password opens the stored verifier.
using PasswordTest = std::function<bool(const std::string& verifier, const std::string& typed)>;

// What a window does at each outcome of the check.
struct CheckOutcomes {
    std::function<void()> emptyEntry;
    std::function<void()> success;
    std::string thirdFailureMessage;
    std::function<void()> afterThirdFailure;
};

// The three-attempt check of the password typed into `entry`, counted in the window's own
// counter: an empty box takes the empty-entry way; otherwise the stored password is read afresh
// and tested. A right password is taken out of the box before the window's success step. The
// first two failures are numbered, the third takes the window's own way out. A failure to read
// the stored password is not handled here: it is fatal.
void checkPassword(ui::Form& window, ui::TextBox& entry, std::int16_t& counter,
                   store::RecordSource& passwords, const PasswordTest& opens,
                   const CheckOutcomes& outcomes);

}  // namespace merkbox::password
