#include "cli/command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>

#include <algorithm>
#include <array>
#include <string_view>

#include "backup_commands.h"
#include "command_texts.h"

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

bool isQtWindowOption(const std::string& argument) {
    const std::string_view name = std::string_view(argument).substr(0, argument.find('='));
    return std::find(kQtWindowOptions.begin(), kQtWindowOptions.end(), name) !=
           kQtWindowOptions.end();
}

QString toQString(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string toStd(const QString& text) {
    return text.toUtf8().toStdString();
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
                return "Bei der Option " + quoted(toStd(argument.section('=', 0, 0))) +
                       " fehlt der Name einer Sicherung.";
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
        if (option.find('=') == std::string::npos && option != "-reverse" && option != "-sync" &&
            option != "-nograb") {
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
    parser.addOptions({help, version, backups, restore});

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
        static_cast<int>(parser.isSet(backups)) + static_cast<int>(parser.isSet(restore));
    if (chosen > 1 || parser.values(restore).size() > 1) {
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
    if (parser.isSet(restore) && parser.value(restore).isEmpty()) {
        context.err << usageError("Bei der Option „--restore“ fehlt der Name einer Sicherung.");
        return 2;
    }
    auto engine = context.makeEngine();
    if (parser.isSet(backups)) {
        return listBackups(*engine, context.out, context.err);
    }
    return restoreBackup(*engine, toStd(parser.value(restore)), context.out, context.err);
}

}  // namespace merkbox::cli
