#pragma once

#include <functional>
#include <string>

#include "store/record_source.h"
#include "ui/controls.h"
#include "ui/form.h"

namespace merkbox::password {

// Turns the typed password into what the store keeps: a verifier, never the password itself.
using StoredPassword = std::function<std::string(const std::string& password)>;

// The new-password check and save on a window's first and second entry box: the refusals with
// their messages, beeps, clearing and focus, then the question, and on Yes the first entry is
// stored through the password record source. Any failing operation ends the run silently.
// True once the password is stored and "Das Passwort wurde gespeichert!" has been shown; the
// caller then runs its own success step.
bool checkAndSaveNewPassword(ui::Form& window, ui::TextBox& first, ui::TextBox& second,
                             store::RecordSource& passwords, const StoredPassword& stored);

}  // namespace merkbox::password
