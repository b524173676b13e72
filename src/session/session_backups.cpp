#include <algorithm>
#include <filesystem>

#include "session/session.h"
#include "store/backups.h"
#include "store/connection.h"
#include "store/restore.h"
#include "store/schema.h"
#include "store/store_error.h"

namespace merkbox::session {

namespace {

std::optional<std::int64_t> entriesIn(const std::filesystem::path& generation,
                                      const store::DatabaseKey& key) {
    try {
        const store::Connection kept(generation, key);
        return kept.queryInt64("SELECT count(*) FROM " +
                               store::quoteIdentifier(std::string(store::kEntriesTable)));
    } catch (const store::StoreError&) {
        return std::nullopt;
    }
}

// Failures of the store's content, which a restore replaces; the others lie in the folder, in
// another program or in the setting, and would meet the restored store as well.
bool restoreMends(store::StoreErrorCause cause) {
    switch (cause) {
        case store::StoreErrorCause::CannotDecrypt:
        case store::StoreErrorCause::Damaged:
        case store::StoreErrorCause::NotAMerkboxStore:
        case store::StoreErrorCause::NoPasswordRecord:
        case store::StoreErrorCause::PasswordNull:
        case store::StoreErrorCause::SecretsWithoutPassword:
        case store::StoreErrorCause::NotText:
            return true;
        default:
            return false;
    }
}

}  // namespace

std::vector<BackupInfo> Session::backups() {
    // A folder that is gone or cannot be read is said to be so, not taken for one without backups.
    engine_->checkFolder();
    const std::filesystem::path store = engine_->pathOf(std::string(store::kStoreFileName));
    const auto now = engine_->now();
    std::vector<BackupInfo> found;
    for (const auto& generation : store::listGenerationsToShow(store, now)) {
        found.push_back(BackupInfo{
            generation.file, generation.made,
            entriesIn(store::backupFolderOf(store) / generation.file, engine_->databaseKey()),
            generation.made > now});
    }
    return found;
}

RestoreResult Session::restoreBackup(const std::string& name) {
    const std::filesystem::path store = engine_->pathOf(std::string(store::kStoreFileName));
    // From before the generation is looked at to its place in the store's: nothing may open the
    // store meanwhile.
    if (!holdFolder()) {
        throw store::StoreError(store::StoreErrorCause::InUse, store, "open in another program");
    }
    const auto generations = store::listGenerations(store);
    if (std::none_of(generations.begin(), generations.end(),
                     [&](const store::GenerationName& listed) { return listed.file == name; })) {
        return RestoreResult::NotAGeneration;
    }
    try {
        store::checkGeneration(store::backupFolderOf(store) / name, engine_->databaseKey());
    } catch (const store::StoreError&) {
        return RestoreResult::Unreadable;
    }
    const auto kept = engine_->RestoreGeneration(std::string(store::kStoreFileName), name);
    return kept ? RestoreResult::Restored : RestoreResult::RestoredWhereNoStoreWas;
}

std::optional<BackupInfo> Session::backupForFailedStart(const store::StoreError& failure) {
    if (!restoreMends(failure.cause())) {
        return std::nullopt;
    }
    const std::string newest = newestReadableBackup();
    if (newest.empty()) {
        return std::nullopt;
    }
    const std::filesystem::path store = engine_->pathOf(std::string(store::kStoreFileName));
    for (const auto& generation : store::listGenerations(store)) {
        if (generation.file == newest) {
            return BackupInfo{
                generation.file, generation.made,
                entriesIn(store::backupFolderOf(store) / generation.file, engine_->databaseKey())};
        }
    }
    return std::nullopt;
}

RestoreResult Session::restoreAtStart(const std::string& name) {
    const std::string store(store::kStoreFileName);
    // Nothing of the store stays open, or the folder would stay shared.
    database_.reset();
    engine_->releaseFolder(store);
    RestoreResult result = RestoreResult::Unreadable;
    try {
        result = restoreBackup(name);
    } catch (...) {
        engine_->releaseFolder(store);
        throw;
    }
    engine_->releaseFolder(store);
    return result;
}

}  // namespace merkbox::session
