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

}  // namespace merkbox::session
