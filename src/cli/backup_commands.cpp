#include "backup_commands.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>

#include "command_texts.h"
#include "store/backups.h"
#include "store/connection.h"
#include "store/restore.h"
#include "store/schema.h"
#include "store/store_error.h"
#include "texts/store_error_text.h"

namespace merkbox::cli {

namespace {

namespace fs = std::filesystem;

std::string dateAndTime(std::chrono::local_seconds made) {
    const auto day = std::chrono::floor<std::chrono::days>(made);
    const std::chrono::year_month_day date{day};
    const std::chrono::hh_mm_ss time{made - day};
    char text[32] = {};
    (void)std::snprintf(text, sizeof text, "%02u.%02u.%04d %02d:%02d:%02d",
                        static_cast<unsigned>(date.day()), static_cast<unsigned>(date.month()),
                        static_cast<int>(date.year()), static_cast<int>(time.hours().count()),
                        static_cast<int>(time.minutes().count()),
                        static_cast<int>(time.seconds().count()));
    return text;
}

std::string entryCount(const fs::path& generation, const store::DatabaseKey& key) {
    try {
        const store::Connection kept(generation, key);
        const auto count = kept.queryInt64(
            "SELECT count(*) FROM " + store::quoteIdentifier(std::string(store::kEntriesTable)));
        return std::to_string(count) + (count == 1 ? " Eintrag" : " Einträge");
    } catch (const store::StoreError&) {
        return "nicht lesbar";
    }
}

}  // namespace

int listBackups(store::Engine& engine, std::ostream& out, std::ostream& err) {
    try {
        const fs::path store = engine.pathOf(std::string(store::kStoreFileName));
        const auto generations = store::listGenerations(store);
        if (generations.empty()) {
            out << "Es gibt noch keine Sicherung im Ordner " << quoted(store::kBackupFolderName)
                << ".\n";
            return 0;
        }
        for (const auto& generation : generations) {
            out << generation.file << "  " << dateAndTime(generation.made) << "  "
                << entryCount(store::backupFolderOf(store) / generation.file, engine.databaseKey())
                << "\n";
        }
        return 0;
    } catch (const std::exception&) {
        err << "merkbox: Die Sicherungen können nicht aufgelistet werden.\n";
        return 1;
    }
}

int restoreBackup(store::Engine& engine, const std::string& name, std::ostream& out,
                  std::ostream& err) {
    const fs::path store = engine.pathOf(std::string(store::kStoreFileName));
    const fs::path generation = store::backupFolderOf(store) / name;
    const auto generations = store::listGenerations(store);
    if (std::none_of(generations.begin(), generations.end(),
                     [&](const store::GenerationName& listed) { return listed.file == name; })) {
        err << "merkbox: " << quoted(name)
            << " ist keine Sicherung. Die Sicherungen listet „merkbox --backups“ auf.\n";
        return 1;
    }
    try {
        store::checkGeneration(generation, engine.databaseKey());
    } catch (const store::StoreError&) {
        err << "merkbox: Die Sicherung " << quoted(name)
            << " lässt sich nicht öffnen oder ist beschädigt. Es wurde nichts wiederhergestellt.\n";
        return 1;
    }
    try {
        engine.RestoreGeneration(std::string(store::kStoreFileName), name);
    } catch (const store::StoreError& error) {
        err << "merkbox: " << texts::storeErrorText(error)
            << " Es wurde nichts wiederhergestellt.\n";
        return 1;
    } catch (const std::exception&) {
        err << "merkbox: Die Sicherung " << quoted(name)
            << " kann nicht wiederhergestellt werden. Es wurde nichts wiederhergestellt.\n";
        return 1;
    }
    out << "Die Sicherung " << quoted(name)
        << " ist wiederhergestellt. Sie öffnet sich mit dem Master-Passwort, das galt, als sie "
           "angelegt wurde.\nDer Stand davor ist selbst als Sicherung aufbewahrt.\n";
    return 0;
}

}  // namespace merkbox::cli
