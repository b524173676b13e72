#include <string>

#include "info_window/merkboxhilfe.h"

namespace merkbox::info_window {

namespace {

// One paragraph a line; the text box wraps them.
constexpr const char* kHelpLines[] = {
    "",
    "Mit Merkbox bewahren Sie Ihre Passwörter, PINs und Zugangsdaten auf wie in einem Tresor. "
    "Merken müssen Sie sich nur noch ein einziges Passwort: das Passwort für die Merkbox. "
    "Vergessen Sie es nicht, denn ohne dieses Passwort lassen sich die gespeicherten Daten "
    "nicht mehr lesen.",
    "",
    "______________________________________________________________",
    "Haftungsausschluss:",
    "Merkbox wird ohne jede Gewähr bereitgestellt. Für Schäden oder Verluste, die durch die "
    "Nutzung von Merkbox entstehen, wird keine Haftung übernommen.",
    "______________________________________________________________",
    "",
    "Erste Schritte: Beim allerersten Start erscheint das Passwort-Fenster. Geben Sie dort Ihr "
    "neues Passwort zweimal ein. Es darf bis zu 12 Zeichen lang sein; alle Satzzeichen sind "
    "erlaubt, nur ein einzelnes \"#\" nicht. Später können Sie das Passwort ändern, nachdem Sie "
    "mit dem bisherigen Passwort Ihre Berechtigung nachgewiesen haben.",
    "",
    "Neue Einträge legen Sie mit der Schaltfläche \"Neuer Eintrag\" an: eine Bezeichnung, eine "
    "Konto-Nummer oder eine vergleichbare Nummer und die PIN oder das Kennwort.",
    "",
    "Die Felder für PIN / Kennwort, Konto-Nummer und User-ID sind maskiert. Mit dem "
    "Kontrollkästchen \"PIN / ID in Klartext\" werden sie lesbar, nachdem Sie das Passwort noch "
    "einmal eingegeben haben.",
    "",
    "Eingaben werden mit \"Daten speichern\" gespeichert. Einen Eintrag wählen Sie in der "
    "Auswahlliste aus. Mit \"Daten ändern\" ändern Sie den gezeigten Eintrag: es erscheinen drei "
    "Textfelder mit den aktuellen Daten. Mit \"Eintrag löschen\" wird der gezeigte Eintrag nach "
    "einer Rückfrage gelöscht.",
    "",
    "--------------------------------------------------------------",
};

}  // namespace

std::string helpText() {
    std::string text;
    bool first = true;
    for (const char* line : kHelpLines) {
        if (!first) {
            text += "\r\n";
        }
        text += line;
        first = false;
    }
    return text;
}

}  // namespace merkbox::info_window
