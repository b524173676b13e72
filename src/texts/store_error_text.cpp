#include "texts/store_error_text.h"

#include "file_name.h"
#include "texts/backup_problem_text.h"

namespace merkbox::texts {

using store::StoreErrorCause;

std::string failureText(const OperationFailure& failure) {
    if (const auto* error = dynamic_cast<const store::StoreError*>(&failure)) {
        return storeErrorText(*error);
    }
    return "Ein Schritt ist fehlgeschlagen.";
}

std::string storeErrorText(const store::StoreError& error) {
    if (isBackupProblem(error)) {
        return backupProblemText(error);
    }
    const std::string file = quotedFileName(error.file());
    const std::string unreadableFile = "Die Datei " + file + " kann nicht gelesen werden: ";
    const std::string unwritableFile = "Die Datei " + file + " kann nicht geschrieben werden: ";
    // A folder is named in full: its last part alone would not tell the user where to look.
    const std::string unreadableFolder =
        "Der Ordner „" + error.file().string() + "“ kann nicht gelesen werden";
    switch (error.cause()) {
        case StoreErrorCause::StoreMissing:
            return "Die Datei " + file + " fehlt.";
        case StoreErrorCause::StoreMissingBesideCopy:
            return "Die Datei " + file +
                   " fehlt, aber die Kopie „XMerkbox.mdb“ liegt im Ordner. Merkbox verändert "
                   "keine der beiden Dateien; bitte prüfen Sie den Ordner.";
        case StoreErrorCause::StoreAccessDenied:
            return unreadableFile + "Es fehlt die Berechtigung dafür.";
        case StoreErrorCause::StoreIsAFolder:
            return unreadableFile + "Unter diesem Namen liegt ein Ordner.";
        case StoreErrorCause::StoreNotAFile:
            return unreadableFile + "Unter diesem Namen liegt keine gewöhnliche Datei.";
        case StoreErrorCause::DanglingLink:
            return unreadableFile + "Sie ist eine Verknüpfung, deren Ziel fehlt.";
        case StoreErrorCause::StoreIsALink:
        case StoreErrorCause::StoreHasOtherNames:
        case StoreErrorCause::FolderIsALink:
        case StoreErrorCause::NotAFolder:
            return backupProblemText(error);
        case StoreErrorCause::FolderAccessDenied:
            return unreadableFolder + ": Es fehlt die Berechtigung dafür.";
        case StoreErrorCause::FolderGone:
            return unreadableFolder + ": Er existiert nicht mehr.";
        case StoreErrorCause::FolderUnreadable:
            return unreadableFolder + ".";
        case StoreErrorCause::CannotDecrypt:
            return "Die Datei " + file +
                   " kann nicht entschlüsselt werden: Das Datenbank-Passwort ist falsch, oder "
                   "die Datei ist beschädigt oder keine Merkbox-Datei.";
        case StoreErrorCause::Damaged:
            return "Die Datei " + file + " ist beschädigt.";
        case StoreErrorCause::NotAMerkboxStore:
            return "Die Datei " + file + " ist keine Merkbox-Datei.";
        case StoreErrorCause::NoPasswordRecord:
            return "In der Datei " + file + " fehlt der Datensatz für das Passwort.";
        case StoreErrorCause::PasswordNull:
            return "In der Datei " + file + " ist kein Passwort gespeichert.";
        case StoreErrorCause::SecretsWithoutPassword:
            return "Die Datei " + file +
                   " enthält geheime Werte, aber keinen Passwort-Datensatz für sie: Die Datei ist "
                   "beschädigt.";
        case StoreErrorCause::InUse:
            return "Die Datei " + file + " wird gerade von einem anderen Programm benutzt.";
        case StoreErrorCause::KeyDerivationFailed:
            return "Der Schlüssel für die Datei " + file + " kann nicht berechnet werden.";
        case StoreErrorCause::KeyForgotten:
            return "Die Datei " + file +
                   " ist mit einem anderen Datenbank-Schlüssel angelegt als die Dateien, die "
                   "Merkbox beim Start geöffnet hat, und das Datenbank-Passwort hält Merkbox "
                   "nach dem Start nicht mehr im Speicher. Bitte starten Sie Merkbox neu.";
        case StoreErrorCause::EntryChangedElsewhere:
            return "Der Eintrag wurde inzwischen in der Datei " + file +
                   " geändert oder gelöscht, von einem anderen Merkbox-Programm oder außerhalb von "
                   "Merkbox. Ein geänderter Eintrag wird beim nächsten Speichern durch Ihre "
                   "Eingaben ersetzt.";
        case StoreErrorCause::NoSuchRecord:
            return "Der angezeigte Eintrag steht nicht mehr in der Datei " + file +
                   ": Er wurde inzwischen umbenannt oder gelöscht, von einem anderen "
                   "Merkbox-Programm oder außerhalb von Merkbox.";
        case StoreErrorCause::DiskFull:
            return unwritableFile + "Der Datenträger ist voll.";
        case StoreErrorCause::StoreWriteDenied:
            return unwritableFile + "Es fehlt die Berechtigung dafür.";
        case StoreErrorCause::FolderWriteDenied:
            return unwritableFile +
                   "Es fehlt die Berechtigung, in ihrem Ordner zu "
                   "schreiben.";
        case StoreErrorCause::ReadOnlyFileSystem:
            return unwritableFile + "Der Datenträger ist schreibgeschützt.";
        // Every other cause gets the general sentence; the switch names them all, so that a
        // new cause cannot get it without a decision.
        case StoreErrorCause::Replaced:
        case StoreErrorCause::PasswordSetElsewhere:
        case StoreErrorCause::PasswordChangedElsewhere:
        case StoreErrorCause::Io:
        case StoreErrorCause::VerificationFailed:
        case StoreErrorCause::NotOpen:
        case StoreErrorCause::NoCurrentRecord:
        case StoreErrorCause::NoPendingRecord:
        case StoreErrorCause::NoSuchField:
        case StoreErrorCause::NotText:
        case StoreErrorCause::VaultLocked:
        case StoreErrorCause::SealBroken:
        case StoreErrorCause::Database:
            break;
    }
    return "Die Datei " + file + " kann nicht gelesen oder geschrieben werden.";
}

std::string restoreHintText(const std::string& generation) {
    if (generation.empty()) {
        return {};
    }
    return "\r\n\r\nDie neueste lesbare Sicherung ist „" + generation +
           "“. Mit dem Befehl „merkbox --restore " + generation +
           "“ wird sie wiederhergestellt; sie öffnet sich mit dem Master-Passwort, das galt, als "
           "sie angelegt wurde.";
}

}  // namespace merkbox::texts
