#include "export_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

#include "command_texts.h"
#include "failure/operation_failure.h"
#include "session/session.h"
#include "texts/store_error_text.h"
#include "unlock.h"

namespace merkbox::cli {

namespace {

constexpr std::size_t kProgressEvery = 5000;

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

// The names, each quoted, separated by commas.
std::string quotedList(const std::vector<std::string>& names) {
    std::string list;
    for (const std::string& name : names) {
        list += (list.empty() ? "" : ", ") + cli::quoted(name);
    }
    return list;
}

}  // namespace

ExitCode exportEntries(const std::filesystem::path& file, exchange::ExportLayout layout,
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
    bool written = true;
    std::size_t count = 0;
    std::vector<std::string> incomplete;
    std::size_t bytes = 0;
    // The entries the layout cannot take, by ExportRefusal.
    std::array<std::vector<std::string>, 4> leftOut;
    try {
        secret::SecretString line;
        exchange::appendExportHeader(line, layout);
        written = writeAll(descriptor, line);
        bytes += line.size();
        session.forEachEntry([&](const store::PlainEntry& entry, bool complete) {
            if (!written) {
                return;
            }
            secret::wipe(line);
            const std::string_view name = entry.name ? *entry.name : std::string_view();
            const auto refusal = exchange::appendExportRow(
                line, layout, name, entry.account ? *entry.account : std::string_view(),
                entry.pin ? *entry.pin : std::string_view());
            if (refusal != exchange::ExportRefusal::None) {
                leftOut[static_cast<std::size_t>(refusal)].emplace_back(name);
                return;
            }
            written = writeAll(descriptor, line);
            bytes += line.size();
            if (!complete) {
                incomplete.emplace_back(name);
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
    const auto reportLeftOut = [&](exchange::ExportRefusal refusal, std::string_view reason) {
        const auto& names = leftOut[static_cast<std::size_t>(refusal)];
        if (!names.empty()) {
            report(context.err, counted(static_cast<std::int64_t>(names.size()), " Eintrag wurde",
                                        " Einträge wurden") +
                                    " ausgelassen, weil " + std::string(reason) + ": " +
                                    quotedList(names) + ".");
        }
    };
    reportLeftOut(exchange::ExportRefusal::NoWebAddress,
                  "Chrome nur Zeilen mit einer Internetadresse annimmt und der Name weder eine "
                  "Internetadresse noch ein Rechnername wie „beispiel.de“ ist");
    reportLeftOut(exchange::ExportRefusal::NoPassword, "Chrome keine Zeile ohne Passwort annimmt");
    reportLeftOut(exchange::ExportRefusal::TooLong,
                  "Chrome keinen Benutzer und kein Passwort mit mehr als 1000 Zeichen annimmt");
    if (layout == exchange::ExportLayout::Chrome &&
        (count > exchange::kChromeMostRows || bytes > exchange::kChromeMostBytes)) {
        report(context.err,
               "Achtung: Chrome liest eine Datei mit mehr als 3000 Einträgen oder mehr als 150 KB "
               "gar nicht ein. Bitte teilen Sie sie vor dem Einlesen in kleinere Dateien auf, jede "
               "mit der ersten Zeile.");
    }
    if (!incomplete.empty()) {
        report(context.err,
               "Bei " +
                   counted(static_cast<std::int64_t>(incomplete.size()), " Eintrag", " Einträgen") +
                   " lässt sich ein geheimer Wert nicht öffnen; er bleibt leer: " +
                   quotedList(incomplete) + ".");
    }
    return ExitCode::Success;
}

}  // namespace merkbox::cli
