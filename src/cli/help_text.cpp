#include <cstdint>
#include <cstdio>
#include <sstream>

#include "cli/options.h"
#include "command_texts.h"

namespace merkbox::cli {

namespace {

constexpr std::size_t kHelpColumn = 24;
constexpr std::size_t kLineWidth = 80;

// The number of characters, not bytes, so that German text wraps where it is seen to.
std::size_t widthOf(std::string_view text) {
    std::size_t width = 0;
    for (const char byte : text) {
        width += (static_cast<unsigned char>(byte) & 0xC0u) != 0x80u ? 1 : 0;
    }
    return width;
}

// The text's words in lines of at most `width` characters, each after `indent`.
std::string wrapped(std::string_view text, std::size_t firstIndent, std::size_t indent) {
    std::string out;
    std::size_t column = firstIndent;
    bool lineEmpty = true;
    std::istringstream words{std::string(text)};
    std::string word;
    while (words >> word) {
        if (!lineEmpty && column + 1 + widthOf(word) > kLineWidth) {
            out += "\n" + std::string(indent, ' ');
            column = indent;
            lineEmpty = true;
        }
        if (!lineEmpty) {
            out += ' ';
            ++column;
        }
        out += word;
        column += widthOf(word);
        lineEmpty = false;
    }
    return out + "\n";
}

std::string spelled(const Option& option) {
    std::string text =
        option.shortName != '\0' ? std::string("-") + option.shortName + ", " : std::string("    ");
    text += "--" + std::string(option.longName);
    if (!option.valueName.empty()) {
        text += " " + std::string(option.valueName);
    }
    return text;
}

// groff takes a line that starts with a dot or an apostrophe as a request, "-" as a hyphen and
// its input as Latin-1 unless told otherwise: every other character goes as its Unicode escape.
std::string roff(std::string_view text) {
    std::string out;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte == '\\') {
            out += "\\e";
        } else if (byte == '-') {
            out += "\\-";
        } else if (byte < 0x80) {
            out += static_cast<char>(byte);
        } else {
            // The texts are this program's own, valid UTF-8.
            const std::size_t extra = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1;
            std::uint32_t point = byte & (0x3Fu >> extra);
            for (std::size_t next = 1; next <= extra && at + 1 < text.size(); ++next) {
                point = (point << 6u) | (static_cast<unsigned char>(text[++at]) & 0x3Fu);
            }
            char escape[16] = {};
            (void)std::snprintf(escape, sizeof escape, "\\[u%04X]", static_cast<unsigned>(point));
            out += escape;
        }
    }
    if (!out.empty() && (out.front() == '.' || out.front() == '\'')) {
        out.insert(0, "\\&");
    }
    return out;
}

}  // namespace

const std::vector<HelpSection>& helpSections() {
    static const std::vector<HelpSection> sections = {
        {"DATEIEN",
         "Merkbox arbeitet mit der Datei „Merkbox.mdb“ im Ordner, in dem es gestartet wird. Der "
         "Befehl „merkbox“ des Debian-Pakets startet es im Ordner „~/.local/share/merkbox“; die "
         "Dateien bei „--import“, „--export“ und „--merge“ gelten aber im Ordner, in dem er "
         "aufgerufen wird. Solange „--import“, „--merge“ oder „--restore“ läuft, startet kein "
         "anderes Merkbox-Programm im selben Ordner."},
        {"SICHERUNGEN",
         "Bei jedem Start, vor jeder Änderung des Master-Passworts, vor jedem Import und vor jedem "
         "Zusammenführen legt Merkbox eine Sicherung im Ordner „Merkbox-Sicherungen“ daneben an. "
         "Eine Sicherung öffnet sich mit dem Master-Passwort, das galt, als sie angelegt wurde."},
        {"ZWEI COMPUTER",
         "Liegt „Merkbox.mdb“ in einem Ordner, den Syncthing, Nextcloud oder Dropbox abgleicht, "
         "und wurde die Datei auf zwei Computern geändert, legt das Sync-Programm eine "
         "Konfliktkopie daneben. Merkbox führt sie beim nächsten Start nach dem Master-Passwort "
         "mit „Merkbox.mdb“ zusammen und legt sie in den Ordner „Merkbox-Sicherungen“. Eine "
         "Konfliktkopie mit einem anderen Master-Passwort führt „merkbox --merge DATEI“ "
         "zusammen. Auf beiden Seiten geänderte Einträge bleiben beide erhalten; gelöschte "
         "Einträge kommen nicht zurück."},
        {"MASTER-PASSWORT",
         "Das Master-Passwort liest Merkbox vom Terminal, ohne es anzuzeigen, oder als eine "
         "Zeile von der Standardeingabe, wenn diese kein Terminal ist; nie aus den Optionen. Ein "
         "neues Master-Passwort hat 1 bis 12 Zeichen, wie in den Fenstern, und wird zweimal "
         "eingegeben."},
        {"UMGEBUNG",
         "Die Umgebungsvariable MERKBOX_DB_PASSWORD ist das Datenbank-Passwort, mit dem die Datei "
         "„Merkbox.mdb“ "
         "verschlüsselt ist. Ist die Variable nicht gesetzt oder leer, gilt das eingebaute, mit "
         "dem jede bisherige Datei angelegt wurde. Merkbox liest sie einmal, überschreibt sie "
         "und nimmt sie aus seiner Umgebung; eine Datei öffnet sich nur mit dem "
         "Datenbank-Passwort, mit dem sie angelegt wurde. Die Umgebungsvariable "
         "MERKBOX_LOCK_MINUTES gibt an, nach wie vielen Minuten ohne Eingabe in seinen Fenstern "
         "Merkbox sich sperrt und wieder nach dem Master-Passwort fragt: eine ganze Zahl, "
         "Vorgabe 5, 0 schaltet das ab. Gesperrt wird auch, wenn die Sitzung des Desktops "
         "gesperrt wird oder der Rechner in den Ruhezustand geht."},
        {"RÜCKGABEWERT",
         "Rückgabewert: 0 bei Erfolg, 1 bei einem Fehler, 2 bei einem falschen Aufruf."},
    };
    return sections;
}

std::string helpText() {
    std::string text =
        "Aufruf: merkbox [OPTION]\n"
        "Merkbox bewahrt Passwörter, PINs und Kontonummern verschlüsselt auf.\n"
        "Ohne Optionen öffnet Merkbox seine Fenster.\n"
        "\n"
        "Optionen:\n";
    for (const Option& option : optionTable()) {
        std::string line = "  " + spelled(option);
        if (widthOf(line) + 2 > kHelpColumn) {
            line += "\n";
            line += std::string(kHelpColumn, ' ');
        } else {
            line += std::string(kHelpColumn - widthOf(line), ' ');
        }
        text += line + wrapped(option.help, kHelpColumn, kHelpColumn);
    }
    for (const HelpSection& section : helpSections()) {
        text += "\n" + wrapped(section.text, 0, 0);
    }
    return text;
}

std::string manualPage() {
    std::string page =
        ".TH MERKBOX 1 \"\" \"Merkbox " + versionNumber() + "\" \"Benutzerbefehle\"\n";
    page += ".SH NAME\nmerkbox \\- " +
            roff("Passwörter, PINs und Kontonummern verschlüsselt aufbewahren") + "\n";
    page += ".SH " + roff("ÜBERSICHT") + "\n.B merkbox\n.RI [ OPTION ]\n";
    page += ".SH BESCHREIBUNG\n" +
            roff(
                "Merkbox bewahrt Passwörter, PINs und Kontonummern verschlüsselt auf, geschützt "
                "durch ein einziges Master-Passwort. Ohne Optionen öffnet Merkbox seine Fenster; "
                "mit einer Option erledigt es die Aufgabe auf der Kommandozeile, ohne Fenster.") +
            "\n";
    page += ".SH OPTIONEN\n";
    for (const Option& option : optionTable()) {
        page += ".TP\n";
        std::string head;
        if (option.shortName != '\0') {
            head += "\\fB\\-" + std::string(1, option.shortName) + "\\fR, ";
        }
        head += "\\fB\\-\\-" + roff(option.longName) + "\\fR";
        if (!option.valueName.empty()) {
            head += " \\fI" + roff(option.valueName) + "\\fR";
        }
        page += head + "\n" + roff(option.help) + "\n";
    }
    for (const HelpSection& section : helpSections()) {
        page += ".SH " + roff(section.title) + "\n" + roff(section.text) + "\n";
    }
    return page;
}

}  // namespace merkbox::cli
