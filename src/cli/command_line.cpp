#include "cli/command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>

#include <algorithm>
#include <array>
#include <string_view>

#include "backup_commands.h"
#include "command_texts.h"
#include "export_command.h"
#include "import_command.h"
#include "password_prompt.h"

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

// Qt takes its options with one dash or two ("-platform", "--platform").
std::string_view qtOptionName(const std::string& argument) {
    std::string_view name = std::string_view(argument).substr(0, argument.find('='));
    if (name.substr(0, 2) == "--") {
        name.remove_prefix(1);
    }
    return name;
}

bool isQtWindowOption(const std::string& argument) {
    const std::string_view name = qtOptionName(argument);
    return std::find(kQtWindowOptions.begin(), kQtWindowOptions.end(), name) !=
           kQtWindowOptions.end();
}

QString toQString(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string toStd(const QString& text) {
    return text.toUtf8().toStdString();
}

std::string missingValue(const QString& option) {
    const char* missing = option == "--restore"  ? "der Name einer Sicherung"
                          : option == "--format" ? "der Name eines Formats"
                                                 : "der Name einer Datei";
    return "Bei der Option " + quoted(toStd(option)) + " fehlt " + missing + ".";
}

// Qt's own error texts are English; the user reads German ones.
std::string parseProblem(const QCommandLineParser& parser, const QStringList& arguments) {
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty()) {
        const QString& name = unknown.first();
        return "Die Option " + quoted(toStd(name.size() == 1 ? "-" + name : "--" + name)) +
               " gibt es nicht.";
    }
    const QString error = parser.errorText();
    for (const QString& argument : arguments) {
        if (error.contains("'" + argument.section('=', 0, 0) + "'")) {
            if (error.startsWith("Missing value")) {
                return missingValue(argument.section('=', 0, 0));
            }
            return "Die Option " + quoted(toStd(argument.section('=', 0, 0))) +
                   " nimmt keinen Wert.";
        }
    }
    return "Die Angaben sind so nicht verständlich.";
}

}  // namespace

bool asksForCommandLine(const std::vector<std::string>& arguments) {
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        if (!isQtWindowOption(arguments[index])) {
            return true;
        }
        // The option's value, where it is given as the next argument.
        const std::string& option = arguments[index];
        const std::string_view name = qtOptionName(option);
        if (option.find('=') == std::string::npos && name != "-reverse" && name != "-sync" &&
            name != "-nograb") {
            ++index;
        }
    }
    return false;
}

int runCommandLine(const std::vector<std::string>& arguments, CommandContext& context) {
    QCommandLineParser parser;
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    const QCommandLineOption help(QStringList{"h", "help"});
    const QCommandLineOption version(QStringList{"v", "version"});
    const QCommandLineOption backups("backups");
    const QCommandLineOption restore("restore", QString(), "NAME");
    const QCommandLineOption exportTo("export", QString(), "FILE");
    const QCommandLineOption format("format", QString(), "FORMAT");
    const QCommandLineOption importFrom("import", QString(), "FILE");
    parser.addOptions({help, version, backups, restore, exportTo, format, importFrom});

    QStringList list{"merkbox"};
    for (const std::string& argument : arguments) {
        list << toQString(argument);
    }
    if (!parser.parse(list)) {
        context.err << usageError(parseProblem(parser, list));
        return 2;
    }
    if (!parser.positionalArguments().isEmpty()) {
        context.err << usageError("Unerwartete Angabe " +
                                  quoted(toStd(parser.positionalArguments().first())) + ".");
        return 2;
    }
    const int chosen =
        static_cast<int>(parser.isSet(help)) + static_cast<int>(parser.isSet(version)) +
        static_cast<int>(parser.isSet(backups)) + static_cast<int>(parser.isSet(restore)) +
        static_cast<int>(parser.isSet(exportTo)) + static_cast<int>(parser.isSet(importFrom));
    if (chosen > 1 || parser.values(restore).size() > 1 || parser.values(exportTo).size() > 1 ||
        parser.values(importFrom).size() > 1 || parser.values(format).size() > 1) {
        context.err << usageError("Es geht nur eine Option auf einmal.");
        return 2;
    }
    if (parser.isSet(help)) {
        context.out << helpText();
        return 0;
    }
    if (parser.isSet(version)) {
        context.out << versionText();
        return 0;
    }
    // "--restore=" gives a value, but an empty one.
    for (const QCommandLineOption* named : {&restore, &exportTo, &importFrom}) {
        if (parser.isSet(*named) && parser.value(*named).isEmpty()) {
            context.err << usageError(missingValue("--" + named->names().first()));
            return 2;
        }
    }
    if (!context.askPassword) {
        context.askPassword = readMasterPassword;
    }
    if (parser.isSet(format) && !parser.isSet(exportTo)) {
        context.err << usageError("Die Option „--format“ gilt nur mit „--export“.");
        return 2;
    }
    if (parser.isSet(exportTo)) {
        const auto layout =
            layoutNamed(parser.isSet(format) ? toStd(parser.value(format)) : "keepassxc");
        if (!layout) {
            context.err << usageError("Das Format " + quoted(toStd(parser.value(format))) +
                                      " gibt es nicht; möglich sind „keepassxc“, „bitwarden“ "
                                      "und „chrome“.");
            return 2;
        }
        return exportEntries(toStd(parser.value(exportTo)), *layout, context);
    }
    if (parser.isSet(importFrom)) {
        return importEntries(toStd(parser.value(importFrom)), context);
    }
    auto engine = context.makeEngine();
    if (parser.isSet(backups)) {
        return listBackups(*engine, context.out, context.err);
    }
    return restoreBackup(*engine, toStd(parser.value(restore)), context.out, context.err);
}

}  // namespace merkbox::cli
