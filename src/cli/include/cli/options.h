#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace merkbox::cli {

// What the command line can be asked to do.
enum class Command { Help, Version, Backups, Restore, Export, Import, Merge };

// One option as --help and the manual page describe it and the parser knows it.
struct Option {
    std::optional<Command> command;  // what it asks for; nothing for one that only modifies
    std::string_view longName;       // without the dashes
    char shortName;                  // '\0' for none
    std::string_view valueName;      // empty for an option without a value
    // The missing value as a usage error names it ("der Name einer Datei").
    std::string_view missingValue;
    std::string_view help;  // German; wrapped by whoever shows it
};

// Every option, in the order --help lists them.
const std::vector<Option>& optionTable();

// The paragraphs after the options: where the store lives, backups, the master password, the
// database password setting and the exit codes; each a paragraph of plain German text.
struct HelpSection {
    std::string_view title;
    std::string_view text;
};
const std::vector<HelpSection>& helpSections();

// What the arguments asked for, once they parsed.
struct ParsedCommand {
    Command command = Command::Help;
    std::string value;                  // the file or the generation's name
    std::optional<std::string> format;  // --format, with --export only
};

// A usage error: the German sentence saying what is wrong.
struct UsageProblem {
    std::string text;
};

// Parses GNU style: long options with "=" or the next argument as their value, unique
// abbreviations of long options, -h and -v, "--" before arguments that are no options. The
// options Qt takes for the windows (-platform xcb, ...) are passed over. Exactly one command.
struct ParseResult {
    std::optional<ParsedCommand> command;
    std::optional<UsageProblem> problem;
};
ParseResult parseArguments(const std::vector<std::string>& arguments);

// Whether the argument is an option Qt reads for the windows, and whether it takes the next
// argument as its value.
bool isQtWindowOption(const std::string& argument);
bool qtOptionTakesNext(const std::string& argument);

// --help's text and the manual page merkbox(1), both from the table above.
std::string helpText();
std::string manualPage();

}  // namespace merkbox::cli
