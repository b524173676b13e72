#include "import_summary.h"

#include <cstdint>
#include <string_view>

#include "command_texts.h"

namespace merkbox::cli {

namespace {

struct Noun {
    std::string_view one;
    std::string_view many;
};

// By SkippedKind.
constexpr std::array<Noun, exchange::kSkippedKinds> kSkippedNouns = {{
    {" Notiz", " Notizen"},
    {" Karte", " Karten"},
    {" Identität", " Identitäten"},
    {" E-Mail-Alias", " E-Mail-Aliasse"},
    {" Eintrag aus dem Papierkorb", " Einträge aus dem Papierkorb"},
    {" Eintrag anderer Art", " Einträge anderer Art"},
    {" Zeile ohne Name, Benutzer, Passwort und Adresse",
     " Zeilen ohne Name, Benutzer, Passwort und Adresse"},
}};

// By LeftBehind bit.
constexpr std::array<std::string_view, exchange::kLeftBehindKinds> kLeftBehindNames = {
    "Adressen", "Notizen", "Gruppen", "TOTP-Schlüssel", "weitere Felder"};

std::string count(std::size_t number, std::string_view one, std::string_view many) {
    return counted(static_cast<std::int64_t>(number), one, many);
}

}  // namespace

std::string importSummary(const ImportCounts& counts, const exchange::ImportTable& table) {
    std::string summary = count(counts.added, " Eintrag", " Einträge") + " hinzugefügt, " +
                          count(counts.alreadyThere, " gleiche Zeile", " gleiche Zeilen") +
                          " übersprungen.\n";
    if (counts.renamed > 0) {
        summary += count(counts.renamed, " Eintrag bekam", " Einträge bekamen") +
                   " einen Zusatz in Klammern, weil es den Namen schon gab; so lässt sich jeder "
                   "Eintrag in der Liste auswählen.\n";
    }
    std::string skipped;
    for (std::size_t kind = 0; kind < exchange::kSkippedKinds; ++kind) {
        if (table.skipped[kind] > 0) {
            skipped +=
                (skipped.empty() ? "" : ", ") +
                count(table.skipped[kind], kSkippedNouns[kind].one, kSkippedNouns[kind].many);
        }
    }
    if (!skipped.empty()) {
        summary += "Nicht eingelesen: " + skipped + ".\n";
    }
    std::string left;
    for (std::size_t kind = 0; kind < exchange::kLeftBehindKinds; ++kind) {
        if (counts.leftBehind[kind] > 0) {
            left += (left.empty() ? "" : ", ") + std::string(kLeftBehindNames[kind]) + " aus " +
                    count(counts.leftBehind[kind], " Zeile", " Zeilen");
        }
    }
    if (!left.empty()) {
        summary +=
            "Merkbox bewahrt nur Name, Kontonummer / Benutzer und PIN / Passwort auf; nicht "
            "übernommen: " +
            left + ".\n";
    }
    return summary;
}

}  // namespace merkbox::cli
