#include "texts/password_written_elsewhere_text.h"

#include "file_name.h"

namespace merkbox::texts {

std::string passwordSetElsewhereText(const std::filesystem::path& file) {
    return "Während dieses Fenster offen war, wurde für die Datei " + quotedFileName(file) +
           " schon ein Passwort gespeichert, von einem anderen Merkbox-Programm oder außerhalb "
           "von Merkbox. Ihr Passwort wurde nicht gespeichert. Merkbox wird beendet; beim "
           "nächsten Start gilt das dort gespeicherte Passwort.";
}

std::string passwordChangedElsewhereText(const std::filesystem::path& file) {
    return "Das Passwort der Datei " + quotedFileName(file) +
           " wurde inzwischen geändert, von einem anderen Merkbox-Programm oder außerhalb von "
           "Merkbox. Ihre Änderung wurde nicht gespeichert. Merkbox wird beendet; beim nächsten "
           "Start gilt das neue Passwort.";
}

}  // namespace merkbox::texts
