#include "texts/merged_copies_text.h"

namespace merkbox::texts {

namespace {

std::string quoted(const std::string& name) {
    return "„" + name + "“";
}

std::string listed(const std::vector<std::string>& names) {
    std::string text;
    for (std::size_t index = 0; index < names.size(); ++index) {
        if (index > 0) {
            text += index + 1 == names.size() ? " und " : ", ";
        }
        text += quoted(names[index]);
    }
    return text;
}

std::string entries(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " Eintrag" : " Einträge");
}

}  // namespace

std::string shellWord(const std::string& name) {
    std::string word = "'";
    for (const char c : name) {
        word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return word + "'";
}

std::string mergedCopiesText(std::size_t entriesCameIn, const std::vector<std::string>& merged,
                             const std::string& backupFolder,
                             const std::vector<std::string>& otherPassword) {
    std::string text;
    if (!merged.empty()) {
        const bool one = merged.size() == 1;
        text +=
            (one ? "Die Konfliktkopie " : "Die Konfliktkopien ") + listed(merged) +
            (one ? " wurde" : " wurden") + " mit „Merkbox.mdb“ zusammengeführt; " +
            (entriesCameIn == 0
                 ? std::string(one ? "sie brachte keine Änderung." : "sie brachten keine Änderung.")
                 : entries(entriesCameIn) + (entriesCameIn == 1 ? " wurde" : " wurden") +
                       " übernommen.");
        text +=
            (one ? " Die Kopie liegt jetzt im Ordner " : " Die Kopien liegen jetzt im Ordner ") +
            quoted(backupFolder) + ".";
    }
    for (const std::string& name : otherPassword) {
        if (!text.empty()) {
            text += "\n\n";
        }
        text += "Die Konfliktkopie " + quoted(name) +
                " öffnet sich nicht mit diesem Master-Passwort. Mit dem Befehl merkbox --merge " +
                shellWord(name) + " wird sie mit „Merkbox.mdb“ zusammengeführt.";
    }
    return text;
}

}  // namespace merkbox::texts
