#pragma once

#include <functional>
#include <string>

#include "ui/controls.h"
#include "ui/form.h"

namespace merkbox::password {

// Stores the typed password as the master password, through the connection of the password
// record source: a verifier, never the password itself.
using SavePassword = std::function<void(const std::string& password)>;

// The new-password check and save on a window's first and second entry box: the refusals with
// their messages, beeps, clearing and focus, then the question, and on Yes the first entry is
// saved. Any failing operation ends the run silently, except a save that finds the password
// record written meanwhile by another program: that ends the program with a message.
// True once the password is stored and "Das Passwort wurde gespeichert!" has been shown; the
// caller then runs its own success step.
bool checkAndSaveNewPassword(ui::Form& window, ui::TextBox& first, ui::TextBox& second,
                             const SavePassword& save);

}  // namespace merkbox::password
