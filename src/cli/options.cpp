#include "cli/options.h"

#include <algorithm>
#include <array>

#include "command_texts.h"
#include "exchange/export_layouts.h"

namespace merkbox::cli {

namespace {

// What QGuiApplication takes out of the arguments for itself; a start with these alone opens
// the windows as any other.
constexpr std::array<std::string_view, 18> kQtWindowOptions = {
    "-platform",      "-platformpluginpath",
    "-platformtheme", "-plugin",
    "-display",       "-style",
    "-stylesheet",    "-session",
    "-reverse",       "-qwindowgeometry",
    "-qwindowtitle",  "-qwindowicon",
    "-widgetcount",   "-geometry",
    "-name",          "-title",
    "-sync",          "-nograb",
};
constexpr std::array<std::string_view, 4> kQtFlags = {"-reverse", "-sync", "-nograb",
                                                      "-widgetcount"};

// Qt takes its options with one dash or two ("-platform", "--platform").
std::string_view qtOptionName(const std::string& argument) {
    std::string_view name = std::string_view(argument).substr(0, argument.find('='));
    if (name.substr(0, 2) == "--") {
        name.remove_prefix(1);
    }
    return name;
}

ParseResult refused(std::string text) {
    ParseResult result;
    result.problem = UsageProblem{std::move(text)};
    return result;
}

// The parser's state: what was given so far.
class Parser {
  public:
    std::optional<UsageProblem> take(const Option& option, std::optional<std::string> value,
                                     const std::string& spelled) {
        if (!option.valueName.empty() && (!value || value->empty())) {
            return UsageProblem{"Bei der Option " + cli::quoted(spelled) + " fehlt " +
                                std::string(option.missingValue) + "."};
        }
        if (!option.command) {
            if (format_) {
                return UsageProblem{"Die Option „--format“ geht nur einmal."};
            }
            format_ = std::move(value);
            return std::nullopt;
        }
        if (command_) {
            return UsageProblem{"Es geht nur eine Option auf einmal."};
        }
        command_ = ParsedCommand{*option.command, value.value_or(""), std::nullopt};
        return std::nullopt;
    }

    ParseResult finish() {
        if (format_ && (!command_ || command_->command != Command::Export)) {
            return refused("Die Option „--format“ gilt nur mit „--export“.");
        }
        if (!command_) {
            return refused("Es fehlt eine Option.");
        }
        if (format_ && !exchange::exportLayoutNamed(*format_)) {
            return refused("Das Format " + cli::quoted(*format_) +
                           " gibt es nicht; möglich sind „keepassxc“, „bitwarden“ und „chrome“.");
        }
        // Standard input gives the master password; the entries come from a file.
        if (command_->command == Command::Import && command_->value == "-") {
            return refused("Die Option „--import“ liest eine Datei, nicht die Standardeingabe.");
        }
        if (command_->command == Command::Merge && command_->value == "-") {
            return refused("Die Option „--merge“ liest eine Datei, nicht die Standardeingabe.");
        }
        command_->format = format_;
        ParseResult result;
        result.command = command_;
        return result;
    }

  private:
    std::optional<ParsedCommand> command_;
    std::optional<std::string> format_;
};

}  // namespace

const std::vector<Option>& optionTable() {
    static const std::vector<Option> table = {
        {Command::Help, "help", 'h', "", "", "diese Hilfe anzeigen und beenden"},
        {Command::Version, "version", 'v', "", "", "die Version anzeigen und beenden"},
        {Command::Backups, "backups", '\0', "", "",
         "die Sicherungen auflisten, die neueste zuerst: Name, Datum und Uhrzeit, Zahl der "
         "Einträge"},
        {Command::Restore, "restore", '\0', "NAME", "der Name einer Sicherung",
         "die Sicherung NAME wiederherstellen; der bisherige Stand wird vorher selbst eine "
         "Sicherung"},
        {Command::Export, "export", '\0', "DATEI", "der Name einer Datei",
         "alle Einträge im Klartext als CSV in die neue DATEI schreiben („-“ für die "
         "Standardausgabe)"},
        {std::nullopt, "format", '\0', "FORMAT", "der Name eines Formats",
         "der Aufbau der CSV-Datei beim Export: „keepassxc“ (Vorgabe), „bitwarden“ oder "
         "„chrome“ (auch für Edge und Firefox; nur Einträge, deren Name eine Internetadresse "
         "ist)"},
        {Command::Import, "import", '\0', "DATEI", "der Name einer Datei",
         "die Einträge einer CSV-Datei von KeePassXC, Bitwarden, Chrome, Edge, Firefox, "
         "1Password, LastPass, Proton Pass oder Merkbox hinzufügen; ohne Datei „Merkbox.mdb“, oder "
         "ohne Master-Passwort darin, wird zuerst "
         "ein neues Master-Passwort festgelegt"},
        {Command::Merge, "merge", '\0', "DATEI", "der Name einer Datei",
         "eine andere Merkbox-Datei (etwa die Konfliktkopie eines Sync-Programms) mit "
         "„Merkbox.mdb“ zusammenführen: Änderungen, neue und gelöschte Einträge werden "
         "übernommen, auf beiden Seiten geänderte Einträge doppelt behalten; DATEI bleibt, wie "
         "sie ist"},
    };
    return table;
}

bool isQtWindowOption(const std::string& argument) {
    const std::string_view name = qtOptionName(argument);
    return std::find(kQtWindowOptions.begin(), kQtWindowOptions.end(), name) !=
           kQtWindowOptions.end();
}

bool qtOptionTakesNext(const std::string& argument) {
    const std::string_view name = qtOptionName(argument);
    return argument.find('=') == std::string::npos &&
           std::find(kQtFlags.begin(), kQtFlags.end(), name) == kQtFlags.end();
}

ParseResult parseArguments(const std::vector<std::string>& arguments) {
    const auto& table = optionTable();
    Parser parser;
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        const std::string& argument = arguments[index];
        const auto next = [&]() -> std::optional<std::string> {
            if (index + 1 < arguments.size()) {
                return arguments[++index];
            }
            return std::nullopt;
        };
        if (argument == "--") {
            if (index + 1 < arguments.size()) {
                return refused("Unerwartete Angabe " + cli::quoted(arguments[index + 1]) + ".");
            }
            break;
        }
        if (isQtWindowOption(argument)) {
            if (qtOptionTakesNext(argument)) {
                ++index;
            }
            continue;
        }
        if (argument.starts_with("--")) {
            const std::size_t equals = argument.find('=');
            const std::string name =
                argument.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
            // An exact name, or else the one option the abbreviation begins.
            std::vector<const Option*> matches;
            for (const Option& option : table) {
                if (option.longName == name) {
                    matches = {&option};
                    break;
                }
                if (!name.empty() && option.longName.starts_with(name)) {
                    matches.push_back(&option);
                }
            }
            if (matches.empty()) {
                return refused("Die Option " + cli::quoted("--" + name) + " gibt es nicht.");
            }
            if (matches.size() > 1) {
                std::string text =
                    "Die Option " + cli::quoted("--" + name) + " ist nicht eindeutig: ";
                for (const Option* option : matches) {
                    text += option == matches.front() ? "" : ", ";
                    text += cli::quoted("--" + std::string(option->longName));
                }
                return refused(text + ".");
            }
            const Option& option = *matches.front();
            const std::string spelled = "--" + std::string(option.longName);
            std::optional<std::string> value;
            if (equals != std::string::npos) {
                if (option.valueName.empty()) {
                    return refused("Die Option " + cli::quoted(spelled) + " nimmt keinen Wert.");
                }
                value = argument.substr(equals + 1);
            } else if (!option.valueName.empty()) {
                value = next();
            }
            if (auto problem = parser.take(option, std::move(value), spelled)) {
                return refused(problem->text);
            }
            continue;
        }
        if (argument.size() > 1 && argument.front() == '-') {
            // Short options, bundled or alone; none of them takes a value.
            for (std::size_t at = 1; at < argument.size(); ++at) {
                const auto found = std::find_if(table.begin(), table.end(), [&](const Option& o) {
                    return o.shortName != '\0' && o.shortName == argument[at];
                });
                if (found == table.end()) {
                    return refused("Die Option " + cli::quoted(std::string("-") + argument[at]) +
                                   " gibt es nicht.");
                }
                if (auto problem =
                        parser.take(*found, std::nullopt, "--" + std::string(found->longName))) {
                    return refused(problem->text);
                }
            }
            continue;
        }
        return refused("Unerwartete Angabe " + cli::quoted(argument) + ".");
    }
    return parser.finish();
}

}  // namespace merkbox::cli
