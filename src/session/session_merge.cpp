#include <filesystem>
#include <utility>

#include "secret/secret_memory.h"
#include "session/session.h"
#include "store/backups.h"
#include "store/conflict_copies.h"
#include "store/connection.h"
#include "store/list_mac.h"
#include "store/placement.h"
#include "store/schema.h"
#include "store/verifier.h"

namespace merkbox::session {

namespace {

// The other store's password record as it is: "#" or a verifier (checkStore proved it one).
std::string passwordRecordOf(const store::Connection& other) {
    store::Statement select = other.prepare("SELECT passwort FROM kennwort ORDER BY rowid LIMIT 1");
    select.step();
    return select.columnText(0);
}

}  // namespace

OtherStoreResult Session::openOtherStore(const std::filesystem::path& file,
                                         std::string_view password) {
    otherKey_.reset();
    const store::Connection other(file, engine_->databaseKey());
    store::checkStore(other, store::IntegrityCheck::Quick);
    const std::string record = passwordRecordOf(other);
    if (!holdsMasterPassword(record)) {
        return OtherStoreResult::NoPassword;
    }
    std::optional<store::DataKey> key =
        store::unwrapDataKey(store::parsePasswordRecord(record).verifier, password);
    // The key derivation has had the password on its stack.
    secret::scrubStack();
    if (!key) {
        return OtherStoreResult::WrongPassword;
    }
    // A file whose list this program did not write could bring deletions and versions nobody
    // made here.
    if (store::checkListMac(other, *key).result != store::ListMacCheck::Result::Matches) {
        return OtherStoreResult::ListChanged;
    }
    otherFile_ = file;
    otherKey_.emplace(std::move(*key));
    return OtherStoreResult::Opens;
}

store::MergeCounts Session::mergeOtherStore() {
    if (!otherKey_) {
        throw store::StoreError(store::StoreErrorCause::VaultLocked, otherFile_, "merge");
    }
    const store::DataKey key = std::move(*otherKey_);
    otherKey_.reset();
    const store::Connection other(otherFile_, engine_->databaseKey());
    store::checkStore(other, store::IntegrityCheck::Skip);
    const store::MergeCounts counts = store::mergeStore(storeConnection(), vault(), other, key);
    entries_.Refresh();
    return counts;
}

ConflictCopies Session::mergeConflictCopies(std::string_view password) {
    ConflictCopies copies;
    const std::string name(store::kStoreFileName);
    const std::filesystem::path storePath = engine_->pathOf(name);
    copies.backupFolder = store::backupFolderOf(storePath);
    if (std::exchange(conflictCopiesLookedFor_, true)) {
        return copies;
    }
    std::vector<std::filesystem::path> found;
    try {
        found = store::conflictCopiesIn(storePath.parent_path().empty() ? "."
                                                                        : storePath.parent_path());
        if (found.empty() || openElsewhereAtStart_) {
            return copies;
        }
    } catch (const store::StoreError&) {
        return copies;
    }
    for (const std::filesystem::path& copy : found) {
        try {
            // The copy's salt is the store's, unless it was made apart: then it needs the
            // database password, which is forgotten by now, and it is named like one of another
            // password.
            if (openOtherStore(copy, password) != OtherStoreResult::Opens) {
                copies.otherPassword.push_back(copy.filename().string());
                continue;
            }
            try {
                keepBackup();
            } catch (const store::StoreError&) {
                // Without the way back, nothing is merged; the copies wait for the next start.
                otherKey_.reset();
                return copies;
            }
            const store::MergeCounts counts = mergeOtherStore();
            copies.entriesCameIn += counts.total();
            // Merged again after a cut-off move, it brings nothing: the next start moves it.
            std::filesystem::create_directories(copies.backupFolder);
            if (store::placeWithoutReplacing(copy, copies.backupFolder / copy.filename(),
                                             store::PlacementCalls::system())) {
                copies.merged.push_back(copy.filename().string());
            }
        } catch (const store::StoreError&) {
            // A copy that does not open here (made with another database password, damaged) or
            // a store that cannot be written now: it stays where it is, and the command that
            // merges it by hand says why.
            otherKey_.reset();
            copies.otherPassword.push_back(copy.filename().string());
        } catch (const std::filesystem::filesystem_error&) {
            otherKey_.reset();
        }
    }
    return copies;
}

}  // namespace merkbox::session
