#include "password/rules/password_written_elsewhere.h"

#include "store/file_name_text.h"
#include "store/store_error.h"

namespace merkbox::password {

std::string passwordSetElsewhereText(const std::filesystem::path& file) {
    return "Während dieses Fenster offen war, wurde für die Datei " + store::quotedFileName(file) +
           " schon ein Passwort gespeichert, von einem anderen Merkbox-Programm oder außerhalb "
           "von Merkbox. Ihr Passwort wurde nicht gespeichert. Merkbox wird beendet; beim "
           "nächsten Start gilt das dort gespeicherte Passwort.";
}

std::string passwordChangedElsewhereText(const std::filesystem::path& file) {
    return "Das Passwort der Datei " + store::quotedFileName(file) +
           " wurde inzwischen geändert, von einem anderen Merkbox-Programm oder außerhalb von "
           "Merkbox. Ihre Änderung wurde nicht gespeichert. Merkbox wird beendet; beim nächsten "
           "Start gilt das neue Passwort.";
}

void endIfPasswordWrittenElsewhere(ui::Host& host, const std::function<void()>& write) {
    try {
        write();
    } catch (const store::StoreError& error) {
        if (error.cause() == store::StoreErrorCause::PasswordSetElsewhere) {
            host.messageBox(passwordSetElsewhereText(error.file()), ui::Buttons::Ok,
                            ui::Icon::Stop);
            host.end();
        }
        if (error.cause() == store::StoreErrorCause::PasswordChangedElsewhere) {
            host.messageBox(passwordChangedElsewhereText(error.file()), ui::Buttons::Ok,
                            ui::Icon::Stop);
            host.end();
        }
        throw;
    }
}

}  // namespace merkbox::password
