#include "import_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "cli/csv_reader.h"
#include "cli/import_rows.h"
#include "command_texts.h"
#include "session/session.h"
#include "store/schema.h"
#include "store/store_error.h"
#include "texts/new_password_text.h"
#include "texts/store_error_text.h"
#include "unlock.h"

namespace merkbox::cli {

namespace {

const std::string kNothingRead = "Es wurde nichts eingelesen.";
constexpr std::size_t kProgressFrom = 1000;

struct ReadFile {
    secret::SecretString text;
    std::string problem;
};

ReadFile readWholeFile(const std::string& file) {
    ReadFile read;
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        const int error = errno;
        read.problem = error == ENOENT ? "Die Datei " + quoted(file) + " gibt es nicht."
                                       : "Die Datei " + quoted(file) +
                                             " kann nicht gelesen werden: " + reasonOf(error);
        return read;
    }
    struct stat status {};
    if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode)) {
        read.text.reserve(static_cast<std::size_t>(status.st_size) + 1);
    }
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            read.problem =
                "Die Datei " + quoted(file) + " kann nicht gelesen werden: " + reasonOf(errno);
            break;
        }
        if (got == 0) {
            break;
        }
        read.text.append(buffer, static_cast<std::size_t>(got));
    }
    secret::wipeBytes(buffer, sizeof buffer);
    ::close(descriptor);
    return read;
}

struct Prepared {
    std::vector<store::PlainEntry> entries;
    std::size_t lossyRows = 0;
    std::size_t duplicates = 0;
};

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

void wipeEntry(store::PlainEntry& entry) {
    for (store::FieldValue* value : {&entry.account, &entry.pin}) {
        if (*value) {
            secret::wipe(**value);
        }
    }
}

bool askNewPassword(CommandContext& context, secret::SecretString& password) {
    auto first = context.askPassword("Neues Master-Passwort: ");
    auto second = context.askPassword("Neues Master-Passwort wiederholen: ");
    const auto empty = [](const std::optional<secret::SecretString>& text) {
        return !text || text->empty();
    };
    std::string_view problem;
    if (empty(first) && empty(second)) {
        problem = texts::kNoPasswordTyped;
    } else if ((first && *first == store::kNoPasswordSentinel) ||
               (second && *second == store::kNoPasswordSentinel)) {
        problem = texts::kSentinelRefused;
    } else if (empty(first) || empty(second)) {
        problem = texts::kTypeItTwice;
    } else if (*first != *second) {
        problem = texts::kNotIdentical;
    }
    // The blanks the windows end a message with do not belong in a line of the terminal.
    while (!problem.empty() && problem.back() == ' ') {
        problem.remove_suffix(1);
    }
    if (!problem.empty()) {
        context.err << "merkbox: " << problem << " " << kNothingRead << "\n";
        return false;
    }
    password = std::move(*first);
    return true;
}

}  // namespace

int importEntries(const std::string& file, CommandContext& context) {
    // The whole file is read and checked before the store is touched.
    ReadFile read = readWholeFile(file);
    if (!read.problem.empty()) {
        context.err << "merkbox: " << read.problem << " " << kNothingRead << "\n";
        return 1;
    }
    ImportTable table;
    try {
        table = readImport(read.text);
    } catch (const CsvError& error) {
        context.err << "merkbox: " << quoted(file) << ", Zeile " << error.line() << ": "
                    << error.what() << " " << kNothingRead << "\n";
        return 1;
    }
    secret::wipe(read.text);

    auto engine = context.makeEngine();
    if (engine->isOpenElsewhere(std::string(store::kStoreFileName))) {
        context.err << "merkbox: Die Datei „" << store::kStoreFileName
                    << "“ ist in einem anderen Merkbox-Programm geöffnet. Bitte beenden Sie es "
                       "zuerst. "
                    << kNothingRead << "\n";
        return 1;
    }
    const std::filesystem::path storePath = engine->pathOf(std::string(store::kStoreFileName));
    struct stat status {};
    const bool storeExists = ::lstat(storePath.c_str(), &status) == 0;
    session::Session session(std::move(engine));
    std::optional<store::Database> database;
    try {
        if (storeExists) {
            if (!unlockForCommand(session, database, context, kNothingRead)) {
                return 1;
            }
            // The way back from an import that was not wanted.
            session.keepBackup();
        } else {
            secret::SecretString password;
            if (!askNewPassword(context, password)) {
                return 1;
            }
            database.emplace(session.open());
            // Another program may have made the store meanwhile, with a password of its own.
            if (session.storedPasswordRecord() != store::kNoPasswordSentinel) {
                context.err << "merkbox: In der Datei „" << store::kStoreFileName
                            << "“ wurde inzwischen ein Master-Passwort gespeichert. "
                            << kNothingRead << "\n";
                return 1;
            }
            session.saveFirstPassword(std::string_view(password.data(), password.size()));
        }

        std::set<secret::SecretString> known;
        session.forEachEntry(
            [&](const store::PlainEntry& entry) { known.insert(dedupeKey(entry)); });

        Prepared prepared;
        for (auto& row : table.rows) {
            if (!known.insert(dedupeKey(row.entry)).second) {
                ++prepared.duplicates;
                wipeEntry(row.entry);
                continue;
            }
            prepared.lossyRows += row.lossy ? 1 : 0;
            prepared.entries.push_back(std::move(row.entry));
        }
        // Sealing thousands of values takes a moment: the user learns what is going on.
        if (prepared.entries.size() >= kProgressFrom) {
            context.err << "merkbox: " << prepared.entries.size()
                        << " Einträge werden verschlüsselt und gespeichert …\n";
            context.err.flush();
        }
        if (!prepared.entries.empty()) {
            session.addEntries(prepared.entries);
        }
        for (auto& entry : prepared.entries) {
            wipeEntry(entry);
        }
        context.out << prepared.entries.size()
                    << (prepared.entries.size() == 1 ? " Eintrag" : " Einträge") << " hinzugefügt, "
                    << prepared.duplicates
                    << (prepared.duplicates == 1 ? " gleiche Zeile" : " gleiche Zeilen")
                    << " übersprungen.\n";
        if (prepared.lossyRows > 0) {
            context.out << prepared.lossyRows
                        << (prepared.lossyRows == 1 ? " Zeile enthielt" : " Zeilen enthielten")
                        << " Angaben, die Merkbox nicht aufnehmen kann (Adresse, Notizen oder "
                           "weitere Felder); Merkbox bewahrt nur Name, Kontonummer / Benutzer "
                           "und PIN / Passwort auf.\n";
        }
        return 0;
    } catch (const store::StoreError& error) {
        context.err << "merkbox: " << texts::storeErrorText(error) << " " << kNothingRead << "\n";
        return 1;
    }
}

}  // namespace merkbox::cli
