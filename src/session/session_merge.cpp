#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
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

namespace {

// The folder the sync tool puts its copies in: beside the file itself, where the store is a
// link to a file in a synced folder.
std::filesystem::path folderOfTheFile(const std::filesystem::path& store) {
    std::error_code failure;
    const std::filesystem::path file = std::filesystem::canonical(store, failure);
    const std::filesystem::path folder = (failure ? store : file).parent_path();
    return folder.empty() ? std::filesystem::path(".") : folder;
}

bool sameBytes(const std::filesystem::path& one, const std::filesystem::path& other) {
    std::ifstream first(one, std::ios::binary);
    std::ifstream second(other, std::ios::binary);
    if (!first || !second) {
        return false;
    }
    return std::equal(std::istreambuf_iterator<char>(first), std::istreambuf_iterator<char>(),
                      std::istreambuf_iterator<char>(second), std::istreambuf_iterator<char>());
}

// Moves a merged copy into the backup folder under its own name, or with " (2)", " (3)" … where
// another file has it. A move cut off between its two steps left the copy in both places: then
// only the one beside the store goes. Across file systems the copy is copied, then removed.
bool moveIntoBackupFolder(const std::filesystem::path& copy, const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    const std::string stem = copy.stem().string();
    const std::string extension = copy.extension().string();
    std::filesystem::path target = folder / copy.filename();
    for (int number = 2; number < 100; ++number) {
        bool placed = false;
        try {
            placed = store::placeWithoutReplacing(copy, target, store::PlacementCalls::system());
        } catch (const store::StoreError&) {
            // Another file system: no link, no rename.
            std::error_code failure;
            if (std::filesystem::copy_file(copy, target, failure) && !failure) {
                std::filesystem::remove(copy, failure);
                return !failure;
            }
            return false;
        }
        if (placed) {
            return true;
        }
        std::error_code failure;
        if (std::filesystem::equivalent(copy, target, failure) || sameBytes(copy, target)) {
            std::filesystem::remove(copy, failure);
            return !failure;
        }
        std::string name = stem;
        name += " (";
        name += std::to_string(number);
        name += ")";
        name += extension;
        target = folder / name;
    }
    return false;
}

}  // namespace

ConflictCopies Session::mergeConflictCopies(std::string_view password) {
    ConflictCopies copies;
    const std::string name(store::kStoreFileName);
    const std::filesystem::path storePath = engine_->pathOf(name);
    copies.backupFolder =
        std::filesystem::absolute(store::backupFolderOf(storePath)).lexically_normal();
    if (std::exchange(conflictCopiesLookedFor_, true)) {
        return copies;
    }
    std::vector<std::filesystem::path> found;
    try {
        found = store::conflictCopiesIn(folderOfTheFile(storePath));
        if (found.empty() || openElsewhereAtStart_) {
            return copies;
        }
    } catch (const store::StoreError&) {
        return copies;
    }
    for (const std::filesystem::path& foundCopy : found) {
        const std::filesystem::path copy = std::filesystem::absolute(foundCopy);
        bool merged = false;
        try {
            // The copy's salt is the store's, unless it was made apart: then it needs the
            // database password, which is forgotten by now, and it is named like one of another
            // password, with the command that asks for everything it needs (and says what is
            // wrong with a damaged one).
            OtherStoreResult result = OtherStoreResult::WrongPassword;
            try {
                result = openOtherStore(copy, password);
            } catch (const store::StoreError&) {
                result = OtherStoreResult::WrongPassword;
            }
            if (result != OtherStoreResult::Opens) {
                otherKey_.reset();
                (result == OtherStoreResult::ListChanged ? copies.listChanged
                                                         : copies.otherPassword)
                    .push_back(copy);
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
            merged = true;
            copies.entriesCameIn += counts.total();
            // Merged again after a cut-off move, it brings nothing: it is moved now.
            if (moveIntoBackupFolder(copy, copies.backupFolder)) {
                copies.merged.push_back(copy);
            } else {
                copies.notMoved.push_back(copy);
            }
        } catch (const store::StoreError&) {
            // A copy that cannot be merged (damaged beyond its first pages) or a store that
            // cannot be written now: the copy stays where it is.
            otherKey_.reset();
            (merged ? copies.notMoved : copies.notMerged).push_back(copy);
        } catch (const std::filesystem::filesystem_error&) {
            otherKey_.reset();
            (merged ? copies.notMoved : copies.notMerged).push_back(copy);
        }
    }
    return copies;
}

}  // namespace merkbox::session
