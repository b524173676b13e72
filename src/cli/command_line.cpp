#include "cli/command_line.h"

#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <new>
#include <string_view>

#include "backup_commands.h"
#include "cli/options.h"
#include "command_failure.h"
#include "command_texts.h"
#include "export_command.h"
#include "failure/operation_failure.h"
#include "import_command.h"
#include "merge_command.h"
#include "password_prompt.h"
#include "texts/store_error_text.h"

namespace merkbox::cli {

namespace {

// What did not happen when a command fails: every command either does all of its work or none.
std::string_view nothingDoneBy(Command command) {
    switch (command) {
        case Command::Restore:
            return "Es wurde nichts wiederhergestellt.";
        case Command::Export:
            return "Es wurde nichts ausgegeben.";
        case Command::Import:
            return "Es wurde nichts eingelesen.";
        case Command::Merge:
            return "Es wurde nichts zusammengeführt.";
        case Command::Help:
        case Command::Version:
        case Command::Backups:
            break;
    }
    return {};
}

std::string withNothingDone(const std::string& why, std::string_view nothingDone) {
    return nothingDone.empty() ? why : why + " " + std::string(nothingDone);
}

// A file the user named, in the folder the program was called from; "-" is the standard stream.
std::filesystem::path callersFile(const std::string& name, const CommandContext& context) {
    std::filesystem::path file(name);
    if (name == "-" || file.is_absolute()) {
        return file;
    }
    const std::filesystem::path folder =
        context.callerFolder.empty() ? std::filesystem::current_path() : context.callerFolder;
    // ".." after a link leads where the link points, not back: only "." goes from the name.
    const bool climbs = std::any_of(file.begin(), file.end(),
                                    [](const std::filesystem::path& part) { return part == ".."; });
    return climbs ? folder / file : (folder / file).lexically_normal();
}

std::size_t scrubbedStack() {
    constexpr std::size_t kWanted = std::size_t{1024} * 1024;
    rlimit limit{};
    if (::getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return kWanted;
    }
    return std::min<std::size_t>(kWanted, static_cast<std::size_t>(limit.rlim_cur) / 4);
}

ExitCode run(const ParsedCommand& command, CommandContext& context) {
    switch (command.command) {
        case Command::Help:
            context.out << helpText();
            return ExitCode::Success;
        case Command::Version:
            context.out << versionText();
            return ExitCode::Success;
        case Command::Backups:
            return listBackups(context);
        case Command::Restore:
            return restoreBackup(command.value, context);
        case Command::Import:
            return importEntries(callersFile(command.value, context), context);
        case Command::Merge:
            return mergeFile(callersFile(command.value, context), context);
        case Command::Export:
            break;
    }
    // The parser took only a format that exists.
    const auto layout = exchange::exportLayoutNamed(command.format.value_or("keepassxc"));
    return exportEntries(callersFile(command.value, context),
                         layout.value_or(exchange::ExportLayout::KeePassXC), context);
}

}  // namespace

bool asksForCommandLine(const std::vector<std::string>& arguments) {
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        if (!isQtWindowOption(arguments[index])) {
            return true;
        }
        // The option's value, where it is given as the next argument.
        if (qtOptionTakesNext(arguments[index])) {
            ++index;
        }
    }
    return false;
}

void report(std::ostream& err, std::string_view text) {
    err << "merkbox: " << text << "\n";
    err.flush();
}

int runCommandLine(const std::vector<std::string>& arguments, CommandContext& context) {
    const ParseResult parsed = parseArguments(arguments);
    if (parsed.problem) {
        context.err << usageError(parsed.problem->text);
        return static_cast<int>(ExitCode::Usage);
    }
    if (!context.askPassword) {
        context.askPassword = readMasterPassword;
    }
    const ParsedCommand& command = *parsed.command;
    const std::string_view nothingDone = nothingDoneBy(command.command);
    ExitCode code = ExitCode::Failure;
    // The one place a failed command is told: its reason, what did not happen, exit code 1.
    try {
        code = run(command, context);
    } catch (const CompleteFailure& failure) {
        report(context.err, failure.what());
        context.err << failure.details();
    } catch (const CommandFailure& failure) {
        report(context.err, withNothingDone(failure.what(), nothingDone));
        context.err << failure.details();
    } catch (const OperationFailure& failure) {
        report(context.err, withNothingDone(texts::failureText(failure), nothingDone));
    } catch (const std::filesystem::filesystem_error& error) {
        report(context.err, withNothingDone(reasonOf(error.code().value()), nothingDone));
    } catch (const std::bad_alloc&) {
        report(context.err,
               withNothingDone("Für diesen Schritt ist nicht genug Speicher frei.", nothingDone));
    }
    // Passwords and plain values have passed through the command's frames below this one, some
    // of them far down, under SQLite's and the sealing's: a megabyte, or less where the stack
    // is smaller.
    secret::scrubStack(scrubbedStack());
    return static_cast<int>(code);
}

}  // namespace merkbox::cli
