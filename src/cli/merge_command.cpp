#include "merge_command.h"

#include <string>
#include <string_view>

#include "command_texts.h"
#include "secret/secret_memory.h"
#include "session/session.h"
#include "texts/backup_problem_text.h"
#include "unlock.h"

namespace merkbox::cli {

namespace {

std::string_view viewOf(const secret::SecretString& text) {
    return {text.data(), text.size()};
}

// The other file's key: this store's password first, the file's own where that does not open it.
void openOtherFile(session::Session& session, CommandContext& context,
                   const std::filesystem::path& file, secret::SecretString& password) {
    session::OtherStoreResult result = session.openOtherStore(file, viewOf(password));
    secret::wipe(password);
    if (result == session::OtherStoreResult::WrongPassword) {
        secret::SecretString own =
            askMasterPassword(context, "Master-Passwort der Datei " + quotedFile(file) + ": ");
        try {
            result = session.openOtherStore(file, viewOf(own));
        } catch (...) {
            secret::wipe(own);
            throw;
        }
        secret::wipe(own);
    }
    switch (result) {
        case session::OtherStoreResult::Opens:
            return;
        case session::OtherStoreResult::WrongPassword:
            throw CommandFailure("Das Master-Passwort der Datei " + quotedFile(file) +
                                 " ist falsch.");
        case session::OtherStoreResult::NoPassword:
            throw CommandFailure("In der Datei " + quotedFile(file) +
                                 " ist noch kein Master-Passwort gespeichert.");
        case session::OtherStoreResult::ListChanged:
            throw CommandFailure("In der Datei " + quotedFile(file) +
                                 " wurde die Liste der Einträge außerhalb von Merkbox verändert.");
    }
}

std::string mergeSummary(const store::MergeCounts& counts, const std::filesystem::path& file) {
    std::string text =
        "Die Datei " + quotedFile(file) + " wurde mit „Merkbox.mdb“ zusammengeführt.\n";
    text += "Hinzugefügt: " + std::to_string(counts.added) + "\n";
    text += "Geändert: " + std::to_string(counts.changed) + "\n";
    text += "Gelöscht: " + std::to_string(counts.deleted) + "\n";
    text += "Doppelt behalten: " + std::to_string(counts.keptTwice) + "\n";
    return text;
}

}  // namespace

ExitCode mergeFile(const std::filesystem::path& file, CommandContext& context) {
    const auto session = context.openSession();
    // Held from before the first question to the end, so that no window starts on the store
    // while the command waits for a password or writes.
    if (!session->holdFolder()) {
        throw CommandFailure(
            "Die Datei „Merkbox.mdb“ ist in einem anderen Merkbox-Programm geöffnet. Bitte "
            "beenden Sie es zuerst.");
    }
    // The other file may have a salt of its own: its key is derived while the database
    // password is still known.
    session->engine().databaseKey().deriveFor(file);
    session->openExisting();
    if (!session->hasMasterPassword()) {
        throw CommandFailure(
            "In der Datei „Merkbox.mdb“ ist noch kein Master-Passwort gespeichert.");
    }
    secret::SecretString password = askMasterPassword(context, "Master-Passwort: ");
    try {
        unlockOpenedStoreWith(*session, context, viewOf(password));
        openOtherFile(*session, context, file, password);
    } catch (...) {
        secret::wipe(password);
        throw;
    }
    try {
        session->keepBackup();
    } catch (const store::StoreError& error) {
        throw CommandFailure(
            "Vor dem Zusammenführen konnte keine Sicherung der Datei „Merkbox.mdb“ angelegt "
            "werden. " +
            texts::backupProblemText(error));
    }
    context.out << mergeSummary(session->mergeOtherStore(), file);
    return ExitCode::Success;
}

}  // namespace merkbox::cli
