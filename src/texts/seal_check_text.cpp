#include "texts/seal_check_text.h"

#include "file_name.h"

namespace merkbox::texts {

std::string someSealsBrokenText(const std::filesystem::path& file, int broken) {
    const std::string start = "In der Datei " + quotedFileName(file);
    if (broken == 1) {
        return start +
               " lässt sich 1 geheimer Wert nicht öffnen: Er wurde verändert oder gehört zu "
               "einer anderen Datei. Dieses Feld bleibt leer; eine Sicherungskopie der Datei "
               "enthält es vielleicht noch.";
    }
    return start + " lassen sich " + std::to_string(broken) +
           " geheime Werte nicht öffnen: Sie wurden verändert oder gehören zu einer anderen "
           "Datei. Diese Felder bleiben leer; eine Sicherungskopie der Datei enthält sie "
           "vielleicht noch.";
}

std::string allSealsBrokenText(const std::filesystem::path& file) {
    return "Das Passwort öffnet die Datei " + quotedFileName(file) +
           ", aber keinen ihrer geheimen Werte: Die Datei wurde verändert, oder ihr "
           "Passwort-Datensatz stammt aus einer anderen Datei. Merkbox wird beendet und "
           "verändert nichts.";
}

std::string listChangedText(const std::filesystem::path& file) {
    return "In der Datei " + quotedFileName(file) +
           " wurde die Liste der Einträge außerhalb von Merkbox verändert: Ein Name wurde "
           "geändert, oder ein Eintrag wurde hinzugefügt oder entfernt. Eine Sicherungskopie der "
           "Datei enthält vielleicht noch die ursprüngliche Liste.";
}

}  // namespace merkbox::texts
