#include "texts/merged_copies_text.h"

#include <filesystem>

namespace merkbox::texts {

namespace {

std::string quoted(const std::string& name) {
    return "„" + name + "“";
}

std::string listed(const std::vector<std::filesystem::path>& copies) {
    std::string text;
    for (std::size_t index = 0; index < copies.size(); ++index) {
        if (index > 0) {
            text += index + 1 == copies.size() ? " und " : ", ";
        }
        text += quoted(copies[index].filename().string());
    }
    return text;
}

void addParagraph(std::string& text, const std::string& paragraph) {
    if (!text.empty()) {
        text += "\n\n";
    }
    text += paragraph;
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

std::string mergedCopiesText(const session::ConflictCopies& copies) {
    std::string text;
    const std::size_t mergedCount = copies.merged.size() + copies.notMoved.size();
    if (mergedCount > 0) {
        std::vector<std::filesystem::path> merged = copies.merged;
        merged.insert(merged.end(), copies.notMoved.begin(), copies.notMoved.end());
        const bool one = mergedCount == 1;
        const std::size_t count = copies.entriesCameIn;
        text +=
            (one ? "Die Konfliktkopie " : "Die Konfliktkopien ") + listed(merged) +
            (one ? " wurde" : " wurden") + " mit „Merkbox.mdb“ zusammengeführt; " +
            (count == 0
                 ? std::string(one ? "sie brachte keine Änderung." : "sie brachten keine Änderung.")
                 : entries(count) + (count == 1 ? " wurde" : " wurden") + " übernommen.");
        if (!copies.merged.empty()) {
            const bool oneMoved = copies.merged.size() == 1 && copies.notMoved.empty();
            text += (oneMoved ? " Die Kopie liegt jetzt im Ordner "
                              : " Die zusammengeführten Kopien liegen jetzt im Ordner ") +
                    quoted(copies.backupFolder.string()) + ".";
        }
    }
    for (const std::filesystem::path& copy : copies.notMoved) {
        addParagraph(text, "Die Konfliktkopie " + quoted(copy.filename().string()) +
                               " konnte nicht in den Ordner " +
                               quoted(copies.backupFolder.string()) +
                               " gelegt werden. Sie ist zusammengeführt; Sie können sie löschen.");
    }
    for (const std::filesystem::path& copy : copies.otherPassword) {
        addParagraph(text, "Die Konfliktkopie " + quoted(copy.filename().string()) +
                               " öffnet sich nicht mit diesem Master-Passwort. Mit dem Befehl "
                               "merkbox --merge " +
                               shellWord(copy.string()) +
                               " wird sie mit „Merkbox.mdb“ zusammengeführt; danach können Sie "
                               "sie löschen.");
    }
    for (const std::filesystem::path& copy : copies.listChanged) {
        addParagraph(text, "Die Konfliktkopie " + quoted(copy.filename().string()) +
                               " wird nicht zusammengeführt: In ihr wurde die Liste der Einträge "
                               "außerhalb von Merkbox verändert. Sie liegt unverändert in " +
                               quoted(copy.parent_path().string()) + ".");
    }
    for (const std::filesystem::path& copy : copies.notMerged) {
        addParagraph(text, "Die Konfliktkopie " + quoted(copy.filename().string()) +
                               " konnte nicht zusammengeführt werden. Sie liegt unverändert in " +
                               quoted(copy.parent_path().string()) + ".");
    }
    return text;
}

}  // namespace merkbox::texts
