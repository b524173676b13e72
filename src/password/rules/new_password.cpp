#include "password/rules/new_password.h"

#include "password/rules/password_written_elsewhere.h"
#include "secret/secret_memory.h"
#include "session/new_password.h"
#include "texts/new_password_text.h"
#include "ui/error_modes.h"
#include "ui/host.h"

namespace merkbox::password {

namespace {

void refuse(ui::Form& window, ui::TextBox& first, const std::string& message) {
    window.host().messageBox(message, ui::Buttons::Ok, ui::Icon::Exclamation);
    window.setFocus(first);
}

void clearBoth(ui::TextBox& first, ui::TextBox& second) {
    first.setText("");
    second.setText("");
}

}  // namespace

bool checkAndSaveNewPassword(ui::Form& window, ui::TextBox& first, ui::TextBox& second,
                             const SavePassword& save) {
    bool saved = false;
    ui::stopSilently([&] {
        ui::Host& host = window.host();
        const secret::WipedText typedFirst(first.text());
        const secret::WipedText typedSecond(second.text());
        const std::string& one = typedFirst.str();
        const std::string& two = typedSecond.str();
        const session::NewPasswordProblem problem = session::checkNewPassword(one, two);
        if (problem != session::NewPasswordProblem::None) {
            const std::string message(texts::newPasswordText(problem));
            // An empty entry keeps what the other holds; a refused text goes from both boxes.
            if (problem == session::NewPasswordProblem::NoneTyped ||
                problem == session::NewPasswordProblem::TypeItTwice) {
                refuse(window, first, message);
                return;
            }
            host.beep();
            host.messageBox(message, ui::Buttons::Ok, ui::Icon::Exclamation);
            clearBoth(first, second);
            window.setFocus(first);
            return;
        }
        if (host.messageBox("Dieses Passwort jetzt speichern?", ui::Buttons::YesNo,
                            ui::Icon::Question, ui::DefaultButton::First) != ui::Answer::Yes) {
            return;
        }
        endIfPasswordWrittenElsewhere(host, [&] { save(one); });
        // The key derivation has had the password on its stack.
        secret::scrubStack();
        host.messageBox("Das Passwort wurde gespeichert!", ui::Buttons::Ok, ui::Icon::Exclamation);
        saved = true;
    });
    return saved;
}

}  // namespace merkbox::password
