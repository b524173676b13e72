#include "texts/backup_problem_text.h"

#include "file_name.h"
#include "store/backups.h"
#include "store/schema.h"
#include "texts/store_error_text.h"

namespace merkbox::texts {

using store::StoreErrorCause;

namespace {

bool namesBackupFolder(const store::StoreError& error) {
    return error.file().filename() == store::kBackupFolderName;
}

// The folder a generation goes into, or the store's folder where the backup folder cannot be
// made in it, in the accusative.
std::string folderOf(const store::StoreError& error) {
    return namesBackupFolder(error) ? "den Ordner " + quotedFileName(error.file())
                                    : "den Ordner der Datei " + quotedFileName(error.file());
}

}  // namespace

bool isBackupProblem(const store::StoreError& error) {
    switch (error.cause()) {
        case StoreErrorCause::FolderIsALink:
        case StoreErrorCause::NotAFolder:
        case StoreErrorCause::StoreIsALink:
        case StoreErrorCause::StoreHasOtherNames:
            return true;
        // A folder that cannot be read has its own sentence, which names it in full.
        case StoreErrorCause::FolderAccessDenied:
        case StoreErrorCause::FolderGone:
        case StoreErrorCause::FolderUnreadable:
            return false;
        default:
            return namesBackupFolder(error);
    }
}

std::string backupProblemText(const store::StoreError& error) {
    const std::string name = quotedFileName(error.file());
    switch (error.cause()) {
        case StoreErrorCause::FolderIsALink:
            return "Der Ordner " + name +
                   " ist eine Verknüpfung; Merkbox folgt dort keiner Verknüpfung. Bitte ersetzen "
                   "Sie die Verknüpfung durch einen echten Ordner.";
        case StoreErrorCause::NotAFolder:
            return "Unter dem Namen " + name +
                   " liegt kein Ordner. Bitte benennen Sie um, was dort liegt; dann legt Merkbox "
                   "den Ordner selbst an.";
        case StoreErrorCause::FolderWriteDenied:
            return "Es fehlt die Berechtigung, in " + folderOf(error) +
                   " zu schreiben. Bitte machen Sie den Ordner beschreibbar.";
        case StoreErrorCause::DiskFull:
            return "Der Datenträger ist voll. Bitte geben Sie Speicherplatz frei.";
        case StoreErrorCause::ReadOnlyFileSystem:
            return "Der Datenträger ist schreibgeschützt. Bitte heben Sie den Schreibschutz auf.";
        case StoreErrorCause::StoreIsALink:
            return "Die Datei " + name +
                   " ist eine Verknüpfung, und Merkbox sichert eine Datei nur in dem Ordner, in "
                   "dem sie selbst liegt. Bitte starten Sie Merkbox dort.";
        case StoreErrorCause::StoreHasOtherNames:
            return "Die Datei " + name +
                   " trägt noch weitere Namen (harte Verknüpfungen); Merkbox ersetzt sie darum "
                   "beim Start nicht. Bitte entfernen Sie die weiteren Namen.";
        case StoreErrorCause::InUse:
            return "Die Datei " + name +
                   " wird gerade von einem anderen Programm benutzt. Bitte beenden Sie es vor dem "
                   "nächsten Start.";
        default:
            break;
    }
    if (namesBackupFolder(error)) {
        return "Das Dateisystem meldet beim Ordner " + name + " einen Fehler.";
    }
    return storeErrorText(error);
}

std::string startWithoutBackupText(const store::StoreError& error) {
    return "Beim Start konnte Merkbox keine Sicherung der Datei „" +
           std::string(store::kStoreFileName) + "“ anlegen. " + backupProblemText(error) +
           "\r\n\r\nMerkbox arbeitet ohne neue Sicherung weiter und versucht es beim nächsten "
           "Start wieder.";
}

}  // namespace merkbox::texts
