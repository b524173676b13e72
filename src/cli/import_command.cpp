#include "import_command.h"

#include <optional>
#include <span>
#include <string_view>

#include "command_texts.h"
#include "exchange/csv_reader.h"
#include "exchange/entry_names.h"
#include "exchange/import_table.h"
#include "import_file.h"
#include "import_summary.h"
#include "session/new_password.h"
#include "session/session.h"
#include "texts/backup_problem_text.h"
#include "texts/new_password_text.h"
#include "unlock.h"

namespace merkbox::cli {

namespace {

constexpr std::size_t kProgressFrom = 1000;

// Entries on their way into the store, in the store's own type, wiped when they go.
class StoreEntries {
  public:
    StoreEntries() = default;
    StoreEntries(const StoreEntries&) = delete;
    StoreEntries& operator=(const StoreEntries&) = delete;
    ~StoreEntries() {
        for (store::PlainEntry& entry : entries_) {
            for (store::FieldValue* value : {&entry.name, &entry.account, &entry.pin}) {
                if (*value) {
                    secret::wipe(**value);
                }
            }
        }
    }

    // The values are made in their place in the vector's wiped storage: no copy is left behind.
    void add(const exchange::PlainEntry& entry) {
        store::PlainEntry& added = entries_.emplace_back();
        added.name.emplace(exchange::viewOf(entry.name));
        added.account.emplace(exchange::viewOf(entry.account));
        added.pin.emplace(exchange::viewOf(entry.pin));
    }
    void reserve(std::size_t count) { entries_.reserve(count); }
    std::size_t size() const { return entries_.size(); }
    std::span<const store::PlainEntry> entries() const { return entries_; }

  private:
    secret::WipedVector<store::PlainEntry> entries_;
};

std::string_view valueOf(const store::FieldValue& value) {
    return value ? std::string_view(*value) : std::string_view();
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

// The way back from an import that was not wanted: without it, nothing is imported.
void keepWayBack(session::Session& session) {
    try {
        session.keepBackup();
    } catch (const store::StoreError& error) {
        throw CommandFailure(
            "Vor dem Einlesen konnte keine Sicherung der Datei „Merkbox.mdb“ angelegt werden. " +
            texts::backupProblemText(error));
    }
}

// Opens the store, or makes it, and unlocks it: with the master password it holds, or with a
// new one where it holds none yet.
void unlockOrBegin(session::Session& session, CommandContext& context) {
    const bool existed = session.storeExists();
    if (existed) {
        session.openExisting();
        if (session.hasMasterPassword()) {
            unlockOpenedStore(session, context);
            keepWayBack(session);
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
    exchange::ImportTable table;
    {
        secret::SecretString text = readImportFile(file);
        try {
            table = exchange::readImport(text);
        } catch (const exchange::CsvError& error) {
            secret::wipe(text);
            throw CommandFailure(
                quotedFile(file) + ", Zeile " + std::to_string(error.line()) + ": " + error.what(),
                error.help());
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

    exchange::EntryNames names;
    session->forEachEntry([&](const store::PlainEntry& entry, bool /*complete*/) {
        names.know(valueOf(entry.name), valueOf(entry.account), valueOf(entry.pin));
    });
    StoreEntries added;
    added.reserve(table.rows.size());
    ImportCounts counts;
    for (auto& row : table.rows) {
        const auto placement = names.place(row.entry);
        if (placement == exchange::EntryNames::Placement::AlreadyThere) {
            ++counts.alreadyThere;
            continue;
        }
        counts.renamed += placement == exchange::EntryNames::Placement::Renamed ? 1 : 0;
        for (std::size_t kind = 0; kind < exchange::kLeftBehindKinds; ++kind) {
            counts.leftBehind[kind] +=
                row.left(static_cast<exchange::LeftBehind>(1U << kind)) ? 1 : 0;
        }
        added.add(row.entry);
    }
    counts.added = added.size();
    // Sealing thousands of values takes a moment: the user learns what is going on.
    if (added.size() >= kProgressFrom) {
        report(context.err,
               std::to_string(added.size()) + " Einträge werden verschlüsselt und gespeichert …");
    }
    if (added.size() > 0) {
        session->addEntries(added.entries());
    }
    context.out << importSummary(counts, table);
    return ExitCode::Success;
}

}  // namespace merkbox::cli
