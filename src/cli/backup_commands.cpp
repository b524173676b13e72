#include "backup_commands.h"

#include <chrono>

#include "command_texts.h"
#include "session/session.h"
#include "texts/date_text.h"

namespace merkbox::cli {

namespace {

std::string dateAndTime(std::chrono::local_seconds made) {
    return texts::dateText(made) + " " + texts::timeText(made, true);
}

std::string entryCount(const std::optional<std::int64_t>& entries) {
    if (!entries) {
        return "nicht lesbar";
    }
    return counted(*entries, " Eintrag", " Einträge");
}

}  // namespace

ExitCode listBackups(CommandContext& context) {
    const auto opened = context.openSession();
    session::Session& session = *opened;
    const auto backups = session.backups();
    if (backups.empty()) {
        context.out << "Es gibt noch keine Sicherung im Ordner " << quoted("Merkbox-Sicherungen")
                    << ".\n";
        return ExitCode::Success;
    }
    for (const auto& backup : backups) {
        context.out << backup.file << "  " << dateAndTime(backup.made) << "  "
                    << entryCount(backup.entries);
        // Listed after the others: why it is not the newest, though its date is the latest.
        if (backup.datedAhead) {
            context.out << "  (Datum liegt in der Zukunft)";
        }
        context.out << "\n";
    }
    return ExitCode::Success;
}

ExitCode restoreBackup(const std::string& name, CommandContext& context) {
    const auto opened = context.openSession();
    session::Session& session = *opened;
    const session::RestoreResult result = session.restoreBackup(name);
    switch (result) {
        case session::RestoreResult::NotAGeneration:
            throw CompleteFailure(quoted(name) +
                                  " ist keine Sicherung. Die Sicherungen listet „merkbox "
                                  "--backups“ auf.");
        case session::RestoreResult::Unreadable:
            throw CommandFailure("Die Sicherung " + quoted(name) +
                                 " lässt sich nicht öffnen oder ist beschädigt.");
        case session::RestoreResult::Restored:
        case session::RestoreResult::RestoredWhereNoStoreWas:
            break;
    }
    context.out << "Die Sicherung " << quoted(name)
                << " ist wiederhergestellt. Sie öffnet sich mit dem Master-Passwort, das galt, als "
                   "sie angelegt wurde.\n"
                << (result == session::RestoreResult::Restored
                        ? "Der Stand davor ist selbst als Sicherung aufbewahrt.\n"
                        : "Vorher gab es keine Datei „Merkbox.mdb“; es war also nichts "
                          "aufzubewahren.\n");
    return ExitCode::Success;
}

}  // namespace merkbox::cli
