#include "import_command.h"

#include <optional>
#include <set>
#include <string_view>

#include "cli/csv_reader.h"
#include "cli/import_rows.h"
#include "command_texts.h"
#include "import_file.h"
#include "session/new_password.h"
#include "session/session.h"
#include "texts/new_password_text.h"
#include "unlock.h"

namespace merkbox::cli {

namespace {

constexpr std::size_t kProgressFrom = 1000;

secret::SecretString dedupeKey(const store::PlainEntry& entry) {
    secret::SecretString key;
    for (const store::FieldValue* value : {&entry.name, &entry.account, &entry.pin}) {
        if (*value) {
            key.append(**value);
        }
        key.push_back('\x1f');
    }
    return key;
}

// A new master password, typed twice and held to the windows' rule.
secret::SecretString askNewPassword(CommandContext& context) {
    auto first = context.askPassword("Neues Master-Passwort: ");
    auto second = context.askPassword("Neues Master-Passwort wiederholen: ");
    const auto view = [](const std::optional<secret::SecretString>& text) {
        return text ? std::string_view(text->data(), text->size()) : std::string_view();
    };
    const session::NewPasswordProblem problem =
        session::checkNewPassword(view(first), view(second));
    if (second) {
        secret::wipe(*second);
    }
    if (problem != session::NewPasswordProblem::None) {
        if (first) {
            secret::wipe(*first);
        }
        std::string_view text = texts::newPasswordText(problem);
        // The blanks the windows end a message with do not belong in a line of the terminal.
        while (!text.empty() && text.back() == ' ') {
            text.remove_suffix(1);
        }
        throw CommandFailure(std::string(text));
    }
    return std::move(*first);
}

// Opens the store, or makes it, and unlocks it: with the master password it holds, or with a
// new one where it holds none yet.
void unlockOrBegin(session::Session& session, CommandContext& context) {
    const bool existed = session.storeExists();
    if (existed) {
        session.openExisting();
        if (session.hasMasterPassword()) {
            unlockOpenedStore(session, context);
            // The way back from an import that was not wanted.
            session.keepBackup();
            return;
        }
    }
    secret::SecretString password = askNewPassword(context);
    try {
        if (!existed) {
            session.open();
        }
        // Something other than Merkbox may have given the store a password meanwhile.
        if (session.hasMasterPassword()) {
            throw CommandFailure(
                "In der Datei „Merkbox.mdb“ wurde inzwischen ein "
                "Master-Passwort gespeichert.");
        }
        session.saveFirstPassword(std::string_view(password.data(), password.size()));
    } catch (...) {
        secret::wipe(password);
        throw;
    }
    secret::wipe(password);
}

}  // namespace

ExitCode importEntries(const std::filesystem::path& file, CommandContext& context) {
    // The whole file is read and checked before the store is touched.
    ImportTable table;
    {
        secret::SecretString text = readImportFile(file);
        try {
            table = readImport(text);
        } catch (const CsvError& error) {
            secret::wipe(text);
            throw CommandFailure(quotedFile(file) + ", Zeile " + std::to_string(error.line()) +
                                 ": " + error.what());
        }
        secret::wipe(text);
    }

    const auto session = context.openSession();
    // Held from before the first question to the end, so that no window starts on the store
    // while the command waits for a password or writes.
    if (!session->holdFolder()) {
        throw CommandFailure(
            "Die Datei „Merkbox.mdb“ ist in einem anderen Merkbox-Programm geöffnet. Bitte "
            "beenden Sie es zuerst.");
    }
    unlockOrBegin(*session, context);

    // The keys hold every secret of the store and the file: their nodes are wiped as they go.
    std::set<secret::SecretString, std::less<>, secret::WipingAllocator<secret::SecretString>>
        known;
    const auto isNew = [&](const store::PlainEntry& entry) {
        secret::SecretString key = dedupeKey(entry);
        const bool inserted = known.insert(std::move(key)).second;
        // A short key stays inside the moved-from string.
        secret::wipe(key);
        return inserted;
    };
    session->forEachEntry([&](const store::PlainEntry& entry, bool /*complete*/) { isNew(entry); });

    PlainEntries added;
    std::size_t lossyRows = 0;
    std::size_t duplicates = 0;
    for (auto& row : table.rows) {
        if (!isNew(row.entry)) {
            ++duplicates;
            continue;
        }
        lossyRows += row.lossy ? 1 : 0;
        added.push_back(std::move(row.entry));
    }
    // Sealing thousands of values takes a moment: the user learns what is going on.
    if (added.size() >= kProgressFrom) {
        report(context.err,
               std::to_string(added.size()) + " Einträge werden verschlüsselt und gespeichert …");
    }
    if (!added.empty()) {
        session->addEntries(added.entries());
    }
    context.out << counted(static_cast<std::int64_t>(added.size()), " Eintrag", " Einträge")
                << " hinzugefügt, "
                << counted(static_cast<std::int64_t>(duplicates), " gleiche Zeile",
                           " gleiche Zeilen")
                << " übersprungen.\n";
    if (lossyRows > 0) {
        context.out << counted(static_cast<std::int64_t>(lossyRows), " Zeile enthielt",
                               " Zeilen enthielten")
                    << " Angaben, die Merkbox nicht aufnehmen kann (Adresse, Notizen oder "
                       "weitere Felder); Merkbox bewahrt nur Name, Kontonummer / Benutzer "
                       "und PIN / Passwort auf.\n";
    }
    return ExitCode::Success;
}

}  // namespace merkbox::cli
