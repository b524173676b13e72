#include "password/rules/password_check.h"

#include "secret/secret_memory.h"
#include "store/schema.h"
#include "store/store_error.h"
#include "ui/host.h"

namespace merkbox::password {

void checkPassword(ui::Form& window, ui::TextBox& entry, std::int16_t& counter,
                   store::RecordSource& passwords, const PasswordTest& opens,
                   const CheckOutcomes& outcomes) {
    const secret::WipedText typed(entry.text());
    if (typed.str().empty()) {
        outcomes.emptyEntry();
        return;
    }
    passwords.Refresh();
    if (counter == 0) {
        counter = 1;
    }
    store::FieldValue stored =
        passwords.Recordset().Fields(std::string(store::kPasswordField)).Value();
    if (!stored) {
        throw store::StoreError(store::StoreErrorCause::PasswordNull, "", "password check");
    }
    const bool right = opens(*stored, typed.str());
    // The key derivation has had the password on its stack.
    secret::scrubStack();
    if (right) {
        // The password has done its work and leaves the box, wherever the window goes next.
        entry.setText("");
        outcomes.success();
        return;
    }
    if (counter == 3) {
        window.host().messageBox(outcomes.thirdFailureMessage, ui::Buttons::Ok,
                                 ui::Icon::Exclamation);
        outcomes.afterThirdFailure();
        return;
    }
    window.host().messageBox(std::to_string(counter) + ". Versuch: Das Passwort ist ungültig!",
                             ui::Buttons::Ok, ui::Icon::Exclamation);
    entry.setText("");
    // A lock while the message was open may have closed the window or the frame of the box.
    if (window.loaded() && entry.usable()) {
        window.setFocus(entry);
    }
    counter = static_cast<std::int16_t>(counter + 1);
}

}  // namespace merkbox::password
