#include "password/rules/new_password.h"

#include "password/rules/password_written_elsewhere.h"
#include "secret/secret_memory.h"
#include "store/schema.h"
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
        if (one.empty() && two.empty()) {
            refuse(window, first, std::string(texts::kNoPasswordTyped));
            return;
        }
        if (one == store::kNoPasswordSentinel || two == store::kNoPasswordSentinel) {
            host.beep();
            host.messageBox(std::string(texts::kSentinelRefused), ui::Buttons::Ok,
                            ui::Icon::Exclamation);
            clearBoth(first, second);
            window.setFocus(first);
            return;
        }
        if (one.empty() || two.empty()) {
            refuse(window, first, std::string(texts::kTypeItTwice));
            return;
        }
        if (one != two) {
            host.beep();
            host.messageBox(std::string(texts::kNotIdentical), ui::Buttons::Ok,
                            ui::Icon::Exclamation);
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
