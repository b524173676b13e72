#include "import_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "command_texts.h"
#include "csv_reader.h"
#include "session/session.h"
#include "store/backups.h"
#include "store/schema.h"
#include "store/store_error.h"
#include "texts/store_error_text.h"
#include "unlock.h"

namespace merkbox::cli {

namespace {

const std::string kNothingRead = "Es wurde nichts eingelesen.";

// A layout as its header names its columns (in lower case); the columns Merkbox takes, and those
// whose content it cannot keep.
struct ImportLayout {
    std::string_view name;
    std::vector<std::string_view> columns;
    std::vector<std::string_view> optional;
    std::string_view nameColumn;
    std::string_view accountColumn;
    std::string_view pinColumn;
    std::string_view urlColumn;
    std::vector<std::string_view> lostColumns;
};

const std::array<ImportLayout, 4>& importLayouts() {
    static const std::array<ImportLayout, 4> layouts = {{
        {"KeePassXC",
         {"group", "title", "username", "password", "url", "notes", "totp", "icon", "last modified",
          "created"},
         {},
         "title",
         "username",
         "password",
         "url",
         {"url", "notes", "totp"}},
        {"Bitwarden",
         {"folder", "favorite", "type", "name", "notes", "fields", "reprompt", "login_uri",
          "login_username", "login_password", "login_totp"},
         {},
         "name",
         "login_username",
         "login_password",
         "login_uri",
         {"notes", "fields", "login_uri", "login_totp"}},
        {"Chrome",
         {"name", "url", "username", "password"},
         {"note"},
         "name",
         "username",
         "password",
         "url",
         {"url", "note"}},
        {"Firefox",
         {"url", "username", "password", "httprealm", "formactionorigin", "guid", "timecreated",
          "timelastused", "timepasswordchanged"},
         {},
         "",
         "username",
         "password",
         "url",
         {"url", "httprealm", "formactionorigin"}},
    }};
    return layouts;
}

std::string lowerTrimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// Where each column of the layout lies in the file; nothing when the header is not the layout's.
std::optional<std::vector<std::string>> matchHeader(const ImportLayout& layout,
                                                    const std::vector<std::string>& header) {
    std::vector<std::string> names = header;
    std::sort(names.begin(), names.end());
    if (std::adjacent_find(names.begin(), names.end()) != names.end()) {
        return std::nullopt;
    }
    for (const auto& column : layout.columns) {
        if (!std::binary_search(names.begin(), names.end(), std::string(column))) {
            return std::nullopt;
        }
    }
    for (const auto& name : names) {
        const bool known =
            std::find(layout.columns.begin(), layout.columns.end(), name) != layout.columns.end() ||
            std::find(layout.optional.begin(), layout.optional.end(), name) !=
                layout.optional.end();
        if (!known) {
            return std::nullopt;
        }
    }
    return header;
}

std::string layoutList() {
    std::string list;
    const auto& layouts = importLayouts();
    for (std::size_t index = 0; index < layouts.size(); ++index) {
        list += index == 0 ? "" : index + 1 == layouts.size() ? " und " : ", ";
        list += std::string(layouts[index].name) + " (";
        for (std::size_t column = 0; column < layouts[index].columns.size(); ++column) {
            list += (column == 0 ? "" : ",") + std::string(layouts[index].columns[column]);
        }
        for (const auto& column : layouts[index].optional) {
            list += ",[" + std::string(column) + "]";
        }
        list += ")";
    }
    return list;
}

// The host of an address, as a name for an entry that has none.
std::string hostOf(std::string_view url) {
    if (const auto scheme = url.find("://"); scheme != std::string_view::npos) {
        url.remove_prefix(scheme + 3);
    }
    url = url.substr(0, url.find_first_of("/?#"));
    if (const auto user = url.rfind('@'); user != std::string_view::npos) {
        url.remove_prefix(user + 1);
    }
    if (!url.empty() && url.front() != '[') {
        url = url.substr(0, url.find(':'));
    }
    return std::string(url);
}

struct ReadFile {
    secret::SecretString text;
    std::string problem;
};

ReadFile readWholeFile(const std::string& file) {
    ReadFile read;
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        read.problem = errno == ENOENT
                           ? "Die Datei " + quoted(file) + " gibt es nicht."
                           : "Die Datei " + quoted(file) +
                                 " kann nicht gelesen werden: " + std::strerror(errno) + ".";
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
            read.problem = "Die Datei " + quoted(file) +
                           " kann nicht gelesen werden: " + std::strerror(errno) + ".";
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

std::size_t columnOf(const std::vector<std::string>& header, std::string_view name) {
    const auto found = std::find(header.begin(), header.end(), std::string(name));
    return found == header.end() ? header.size() : static_cast<std::size_t>(found - header.begin());
}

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
    std::string problem;
    if (empty(first) && empty(second)) {
        problem = "Sie haben kein Passwort eingegeben!";
    } else if ((first && *first == store::kNoPasswordSentinel) ||
               (second && *second == store::kNoPasswordSentinel)) {
        problem = "Das einzelne Zeichen # (Raute) darf nicht als Passwort verwendet werden!";
    } else if (empty(first) || empty(second)) {
        problem = "Sie müssen das Passwort 2 x eingegeben!";
    } else if (*first != *second) {
        problem = "Ihre beiden Eingaben sind nicht identisch!";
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
    std::vector<CsvRow> rows;
    try {
        rows = readCsv(read.text);
    } catch (const CsvError& error) {
        context.err << "merkbox: " << quoted(file) << ", Zeile " << error.line() << ": "
                    << error.what() << " " << kNothingRead << "\n";
        return 1;
    }
    secret::wipe(read.text);
    if (rows.empty()) {
        context.err << "merkbox: " << quoted(file) << " ist leer. " << kNothingRead << "\n";
        return 1;
    }
    std::vector<std::string> header;
    for (const auto& field : rows.front().fields) {
        header.push_back(lowerTrimmed(field));
    }
    const ImportLayout* layout = nullptr;
    for (const auto& candidate : importLayouts()) {
        if (matchHeader(candidate, header)) {
            layout = &candidate;
            break;
        }
    }
    if (layout == nullptr) {
        context.err << "merkbox: " << quoted(file)
                    << ", Zeile 1: Die Kopfzeile passt zu keinem bekannten Aufbau. Merkbox liest "
                       "die CSV-Dateien von "
                    << layoutList() << ", auch seine eigenen. " << kNothingRead << "\n";
        return 1;
    }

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
            store::keepGeneration(storePath, session.engine().databaseKey(),
                                  session.engine().now());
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

        const std::size_t nameColumn = columnOf(header, layout->nameColumn);
        const std::size_t accountColumn = columnOf(header, layout->accountColumn);
        const std::size_t pinColumn = columnOf(header, layout->pinColumn);
        const std::size_t urlColumn = columnOf(header, layout->urlColumn);
        Prepared prepared;
        for (std::size_t index = 1; index < rows.size(); ++index) {
            const auto& fields = rows[index].fields;
            const auto text = [&](std::size_t column) {
                return column < fields.size()
                           ? std::string(fields[column].data(), fields[column].size())
                           : std::string();
            };
            store::PlainEntry entry{text(nameColumn), text(accountColumn), text(pinColumn)};
            if (entry.name->empty()) {
                entry.name = hostOf(text(urlColumn));
            }
            if (entry.name->empty()) {
                entry.name = "Zeile " + std::to_string(rows[index].line);
            }
            bool lossy = false;
            for (const auto& lost : layout->lostColumns) {
                const std::size_t column = columnOf(header, lost);
                lossy = lossy || (column < fields.size() && !fields[column].empty());
            }
            if (!known.insert(dedupeKey(entry)).second) {
                ++prepared.duplicates;
                wipeEntry(entry);
                continue;
            }
            prepared.lossyRows += lossy ? 1 : 0;
            prepared.entries.push_back(std::move(entry));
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
