#include "texts/restore_offer_text.h"

#include <chrono>

#include "file_name.h"
#include "store/backups.h"
#include "store/schema.h"
#include "texts/date_text.h"
#include "texts/store_error_text.h"

namespace merkbox::texts {

namespace {

// "vom 30.11.2026, 08:15 Uhr"
std::string madeOn(std::chrono::local_seconds made) {
    return "vom " + dateText(made) + ", " + timeText(made, false) + " Uhr";
}

// ", mit 2 Einträgen"; nothing where the count is not known.
std::string withEntries(const std::optional<std::int64_t>& entries) {
    if (!entries) {
        return {};
    }
    if (*entries == 0) {
        return ", ohne Einträge";
    }
    return ", mit " + std::to_string(*entries) + (*entries == 1 ? " Eintrag" : " Einträgen");
}

std::string storeName() {
    return quotedFileName(std::string(store::kStoreFileName));
}

}  // namespace

std::string restoreQuestionText(const store::StoreError& failure,
                                const session::BackupInfo& backup) {
    const std::string generation = "„" + backup.file + "“";
    return storeErrorText(failure) + "\r\n\r\nDie neueste lesbare Sicherung ist " + generation +
           " " + madeOn(backup.made) + withEntries(backup.entries) +
           ". Sie öffnet sich mit dem Master-Passwort, das galt, als sie angelegt wurde. Beim "
           "Wiederherstellen wird die Datei " +
           storeName() +
           ", so wie sie ist, selbst als Sicherung aufbewahrt.\r\n\r\nSoll Merkbox die Sicherung "
           "jetzt wiederherstellen? Bei „Nein“ wird Merkbox beendet; mit dem Befehl „merkbox "
           "--restore " +
           backup.file + "“ lässt sie sich auch später wiederherstellen.";
}

std::string restoreFailedText(const std::string& generation, const std::string& reason) {
    return "Die Sicherung „" + generation + "“ konnte nicht wiederhergestellt werden; die Datei " +
           storeName() + " ist unverändert.\r\n\r\n" + reason;
}

std::string restoreRefusalText(session::RestoreResult result) {
    if (result == session::RestoreResult::NotAGeneration) {
        return "Sie liegt nicht mehr im Ordner „" + std::string(store::kBackupFolderName) + "“.";
    }
    return "Sie lässt sich nicht öffnen oder ist beschädigt.";
}

}  // namespace merkbox::texts
