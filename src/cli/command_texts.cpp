#include "command_texts.h"

#include <cerrno>

#include "version.h"

namespace merkbox::cli {

std::string helpText() {
    return "Aufruf: merkbox [OPTION]\n"
           "Merkbox bewahrt Passwörter, PINs und Kontonummern verschlüsselt auf.\n"
           "Ohne Optionen öffnet Merkbox seine Fenster.\n"
           "\n"
           "Optionen:\n"
           "  -h, --help            diese Hilfe anzeigen und beenden\n"
           "  -v, --version         die Version anzeigen und beenden\n"
           "      --backups         die Sicherungen auflisten, die neueste zuerst: Name,\n"
           "                        Datum und Uhrzeit, Zahl der Einträge\n"
           "      --restore NAME    die Sicherung NAME wiederherstellen; der bisherige Stand\n"
           "                        wird vorher selbst eine Sicherung\n"
           "      --export DATEI    alle Einträge im Klartext als CSV in die neue DATEI\n"
           "                        schreiben („-“ für die Standardausgabe)\n"
           "      --format FORMAT   der Aufbau der CSV-Datei beim Export: „keepassxc“\n"
           "                        (Vorgabe), „bitwarden“ oder „chrome“\n"
           "      --import DATEI    die Einträge einer CSV-Datei von KeePassXC, Bitwarden,\n"
           "                        Chrome, Firefox oder Merkbox hinzufügen; ohne Datei\n"
           "                        „Merkbox.mdb“ wird sie mit einem neuen Master-Passwort\n"
           "                        angelegt\n"
           "\n"
           "Merkbox arbeitet mit der Datei „Merkbox.mdb“ im Ordner, in dem es gestartet wird.\n"
           "Bei jedem Start und vor jeder Änderung des Master-Passworts legt es eine Sicherung\n"
           "im Ordner „Merkbox-Sicherungen“ daneben an. Eine Sicherung öffnet sich mit dem\n"
           "Master-Passwort, das galt, als sie angelegt wurde.\n"
           "\n"
           "Das Master-Passwort liest Merkbox vom Terminal, ohne es anzuzeigen, oder als eine\n"
           "Zeile von der Standardeingabe, wenn diese kein Terminal ist; nie aus den Optionen.\n"
           "\n"
           "Rückgabewert: 0 bei Erfolg, 1 bei einem Fehler, 2 bei einem falschen Aufruf.\n";
}

std::string versionText() {
    return "Merkbox " + std::to_string(kVersionMajor) + "." + std::to_string(kVersionMinor) + "." +
           std::to_string(kVersionRevision) + "\n";
}

std::string usageError(const std::string& problem) {
    return "merkbox: " + problem + "\nHilfe gibt „merkbox --help“.\n";
}

std::string reasonOf(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
            return "Es fehlt die Berechtigung dafür.";
        case EISDIR:
            return "Unter diesem Namen liegt ein Ordner.";
        case ENOSPC:
            return "Der Datenträger ist voll.";
        case EROFS:
            return "Der Datenträger ist schreibgeschützt.";
        case ENOENT:
        case ENOTDIR:
            return "Der Ordner dafür fehlt.";
        case ELOOP:
            return "Unter diesem Namen liegt eine Verknüpfung.";
        default:
            return "Das System meldet den Fehler " + std::to_string(error) + ".";
    }
}

std::string quoted(const std::string& text) {
    return "„" + text + "“";
}

}  // namespace merkbox::cli
