#include "export_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

#include "cli/csv.h"
#include "command_texts.h"
#include "failure/operation_failure.h"
#include "session/session.h"
#include "texts/store_error_text.h"
#include "unlock.h"

namespace merkbox::cli {

namespace {

struct Layout {
    std::string_view name;
    std::string_view header;
    // Where name, account and PIN go among the columns; every other column stays empty.
    std::size_t columns;
    std::size_t nameColumn;
    std::size_t accountColumn;
    std::size_t pinColumn;
    // A column with the same text in every row (Bitwarden's item type), or none.
    std::size_t fixedColumn;
    std::string_view fixedText;
};

constexpr std::size_t kNone = static_cast<std::size_t>(-1);
constexpr std::size_t kProgressEvery = 5000;

constexpr std::array<Layout, 3> kLayouts = {{
    {"keepassxc", "Group,Title,Username,Password,URL,Notes,TOTP,Icon,Last Modified,Created", 10, 1,
     2, 3, kNone, ""},
    {"bitwarden",
     "folder,favorite,type,name,notes,fields,reprompt,login_uri,login_username,login_password,"
     "login_totp",
     11, 3, 8, 9, 2, "login"},
    {"chrome", "name,url,username,password,note", 5, 0, 2, 3, kNone, ""},
}};

const Layout& layoutOf(CsvLayout layout) {
    return kLayouts[static_cast<std::size_t>(layout)];
}

bool writeAll(int descriptor, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(descriptor, text.data(), text.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

void appendRow(secret::SecretString& line, const Layout& layout, const store::PlainEntry& entry) {
    for (std::size_t column = 0; column < layout.columns; ++column) {
        if (column > 0) {
            line.push_back(',');
        }
        const store::FieldValue* value = column == layout.nameColumn      ? &entry.name
                                         : column == layout.accountColumn ? &entry.account
                                         : column == layout.pinColumn     ? &entry.pin
                                                                          : nullptr;
        if (value != nullptr && *value) {
            appendCsvField(line, **value);
        } else if (column == layout.fixedColumn) {
            line.append(layout.fixedText);
        }
    }
    line.append(kCsvLineEnd);
}

}  // namespace

std::optional<CsvLayout> layoutNamed(std::string_view name) {
    for (std::size_t index = 0; index < kLayouts.size(); ++index) {
        if (kLayouts[index].name == name) {
            return static_cast<CsvLayout>(index);
        }
    }
    return std::nullopt;
}

ExitCode exportEntries(const std::filesystem::path& file, CsvLayout layout,
                       CommandContext& context) {
    const bool toOutput = file == "-";
    const std::string named = toOutput ? std::string("Die Ausgabe") : quotedFile(file);
    const auto exists = [&] {
        return CommandFailure("Die Datei " + quotedFile(file) +
                              " gibt es schon; Merkbox überschreibt keine Datei.");
    };
    // Asked before the password: a file of that name stays as it is in any case.
    struct stat existing {};
    if (!toOutput && ::lstat(file.c_str(), &existing) == 0) {
        throw exists();
    }
    const auto opened = context.openSession();
    session::Session& session = *opened;
    unlockForCommand(session, context);
    int descriptor = context.outputDescriptor;
    if (!toOutput) {
        descriptor =
            ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (descriptor < 0) {
            const int error = errno;
            if (error == EEXIST) {
                throw exists();
            }
            throw CommandFailure("Die Datei " + quotedFile(file) +
                                 " kann nicht angelegt werden: " + reasonOf(error));
        }
    }
    report(context.err, "Achtung: " + named +
                            " enthält alle Einträge mit ihren Kontonummern, PINs und Passwörtern "
                            "im Klartext. Bewahren Sie sie sicher auf und löschen Sie sie, sobald "
                            "Sie sie nicht mehr brauchen.");
    const Layout& columns = layoutOf(layout);
    bool written = true;
    std::size_t count = 0;
    std::vector<std::string> incomplete;
    try {
        secret::SecretString line;
        line.append(columns.header);
        line.append(kCsvLineEnd);
        written = writeAll(descriptor, line);
        session.forEachEntry([&](const store::PlainEntry& entry, bool complete) {
            if (!written) {
                return;
            }
            secret::wipe(line);
            appendRow(line, columns, entry);
            written = writeAll(descriptor, line);
            if (!complete) {
                incomplete.push_back(entry.name.value_or(""));
            }
            // A long export says how far it has come.
            if (++count % kProgressEvery == 0) {
                report(context.err, std::to_string(count) + " Einträge ausgegeben …");
            }
        });
        secret::wipe(line);
    } catch (const OperationFailure& failure) {
        report(context.err, texts::failureText(failure));
        written = false;
    }
    if (!toOutput) {
        written = ::fsync(descriptor) == 0 && written;
        written = ::close(descriptor) == 0 && written;
    }
    if (!written) {
        if (!toOutput) {
            ::unlink(file.c_str());
        }
        throw CompleteFailure(
            std::string("Die Einträge konnten nicht vollständig ausgegeben werden.") +
            (toOutput ? "" : " Die Datei wurde wieder gelöscht."));
    }
    report(context.err,
           counted(static_cast<std::int64_t>(count), " Eintrag", " Einträge") + " ausgegeben.");
    if (!incomplete.empty()) {
        std::string names;
        for (const std::string& name : incomplete) {
            names += (names.empty() ? "" : ", ") + quoted(name);
        }
        report(context.err,
               "Bei " +
                   counted(static_cast<std::int64_t>(incomplete.size()), " Eintrag", " Einträgen") +
                   " lässt sich ein geheimer Wert nicht öffnen; er bleibt leer: " + names + ".");
    }
    return ExitCode::Success;
}

}  // namespace merkbox::cli
