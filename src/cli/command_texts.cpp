#include "command_texts.h"

#include <cerrno>

#include "version.h"

namespace merkbox::cli {

std::string versionNumber() {
    return std::to_string(kVersionMajor) + "." + std::to_string(kVersionMinor) + "." +
           std::to_string(kVersionRevision);
}

std::string versionText() {
    return "Merkbox " + versionNumber() + "\n";
}

std::string usageError(const std::string& problem) {
    return "merkbox: " + problem + "\nHilfe gibt „merkbox --help“.\n";
}

std::string reasonOf(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
            return "Es fehlt die Berechtigung dafür.";
        case EISDIR:
            return "Unter diesem Namen liegt ein Ordner.";
        case ENOSPC:
            return "Der Datenträger ist voll.";
        case EROFS:
            return "Der Datenträger ist schreibgeschützt.";
        case ENOENT:
        case ENOTDIR:
            return "Der Ordner dafür fehlt.";
        case ELOOP:
            return "Unter diesem Namen liegt eine Verknüpfung.";
        default:
            return "Das System meldet den Fehler " + std::to_string(error) + ".";
    }
}

std::string quoted(const std::string& text) {
    return "„" + text + "“";
}

std::string quotedFile(const std::filesystem::path& file) {
    return quoted(file.string());
}

std::string counted(std::int64_t count, std::string_view one, std::string_view many) {
    return std::to_string(count) + std::string(count == 1 ? one : many);
}

}  // namespace merkbox::cli
