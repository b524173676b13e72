#include "session/session.h"

#include <sys/stat.h>

#include <exception>
#include <utility>

#include "secret/secret_memory.h"
#include "store/backups.h"
#include "store/master_password.h"
#include "store/schema.h"
#include "store/startup.h"
#include "store/store_error.h"

namespace merkbox::session {

Session::Session(std::unique_ptr<store::Engine> engine)
    : engine_(std::move(engine)),
      entries_(*engine_, std::string(store::kStoreFileName), std::string(store::kEntriesTable)),
      passwords_(*engine_, std::string(store::kStoreFileName), std::string(store::kPasswordTable)) {
}

store::Database Session::open() {
    // Once this run has the store open, its own lock hides any other: asked now, before.
    try {
        openElsewhereAtStart_ = engine_->isOpenElsewhere(std::string(store::kStoreFileName));
    } catch (const store::StoreError&) {
        openElsewhereAtStart_ = true;
    }
    database_.emplace(store::openStoreAtStartup(*engine_));
    missingStartBackup_ = engine_->missingGeneration();
    // The store is open and its generations kept and pruned: the database password has done its
    // work, and the keys derived for it open what this run still touches.
    engine_->forgetDatabasePassword();
    return *database_;
}

std::optional<store::StoreError> Session::takeMissingStartBackup() {
    return std::exchange(missingStartBackup_, std::nullopt);
}

store::Database Session::openExisting() {
    engine_->checkFolder();
    const std::string name(store::kStoreFileName);
    struct stat status {};
    if (::stat(engine_->pathOf(name).c_str(), &status) != 0) {
        throw store::StoreError(store::StoreErrorCause::StoreMissing, engine_->pathOf(name), "");
    }
    store::Database database = engine_->OpenDatabase(name);
    store::checkStore(database.connection(), store::IntegrityCheck::Quick);
    database_.emplace(database);
    // As at the windows' start: only the keys derived for the store and its newest generation
    // stay, which the rest of a command touches.
    engine_->forgetDatabasePassword();
    return database;
}

std::string Session::storedPasswordRecord() {
    passwords_.Refresh();
    store::RecordSet& records = passwords_.Recordset();
    if (records.Eof()) {
        return {};
    }
    return records.Fields(std::string(store::kPasswordField)).Value().value_or("");
}

std::string Session::newestReadableBackup() {
    try {
        const auto generation =
            store::newestReadableGeneration(engine_->pathOf(std::string(store::kStoreFileName)),
                                            engine_->databaseKey(), engine_->now());
        return generation ? generation->file : std::string();
    } catch (const std::exception&) {
        // A folder that cannot be read holds no way back either.
        return {};
    }
}

bool Session::storeExists() const {
    struct stat status {};
    return ::lstat(engine_->pathOf(std::string(store::kStoreFileName)).c_str(), &status) == 0;
}

bool Session::holdsMasterPassword(const std::string& record) {
    return !record.empty() && record != store::kNoPasswordSentinel;
}

bool Session::hasMasterPassword() {
    return holdsMasterPassword(storedPasswordRecord());
}

bool Session::holdFolder() {
    // A folder that is gone is said to be so before any question is asked.
    engine_->checkFolder();
    try {
        engine_->holdFolder(std::string(store::kStoreFileName));
    } catch (const store::StoreError& error) {
        if (error.cause() != store::StoreErrorCause::InUse) {
            throw;
        }
        return false;
    }
    // No other Merkbox can be restoring now.
    engine_->takeUpRestoredCopy(std::string(store::kStoreFileName));
    return true;
}

bool Session::unlock(const std::string& verifier, const std::string& password) {
    return vault().unlock(verifier, password);
}

void Session::lock() {
    vault().lock();
    // What opened values passed through on the stack goes with the key.
    secret::scrubStack();
}

bool Session::isUnlockedPassword(const std::string& password) const {
    const store::Vault& vault = engine_->vault();
    return vault.unlocked() && store::Vault::opens(vault.verifier(), password);
}

const store::Connection& Session::storeConnection() {
    return *engine_->connectionFor(std::string(store::kStoreFileName));
}

store::SealCheck Session::checkSeals() {
    return store::checkSeals(storeConnection(), vault());
}

store::ListMacCheck Session::checkListMac() {
    return store::checkListMac(storeConnection(), vault());
}

void Session::upgrade(std::string_view password) {
    store::upgradeStore(storeConnection(), vault(), password);
}

void Session::rereadCurrentEntry() {
    store::RecordSet& records = entries_.Recordset();
    // An edit begun before a lock goes on after it: moving would drop it.
    if (!records.Eof() && !records.pending()) {
        records.SetBookmark(records.GetBookmark());
    }
}

void Session::forEachEntry(
    const std::function<void(const store::PlainEntry& entry, bool complete)>& visit) {
    store::RecordSource source(*engine_, std::string(store::kStoreFileName),
                               std::string(store::kEntriesTable));
    source.Refresh();
    store::RecordSet& records = source.Recordset();
    for (; !records.Eof(); records.MoveNext()) {
        bool complete = true;
        // A value that does not open stays empty, as the windows show it; any other failure,
        // a password changed meanwhile among them, ends the walk.
        const auto opened = [&](int position) -> store::FieldValue {
            try {
                return records.Fields(position).Value();
            } catch (const store::StoreError& error) {
                if (error.cause() != store::StoreErrorCause::SealBroken) {
                    throw;
                }
                complete = false;
                return std::nullopt;
            }
        };
        store::PlainEntry entry{records.Fields(0).Value(), opened(1), opened(2)};
        visit(entry, complete);
        // The caller took what it needed; the opened values go.
        for (store::FieldValue* value : {&entry.account, &entry.pin}) {
            if (*value) {
                secret::wipe(**value);
            }
        }
    }
}

std::vector<std::int64_t> Session::addEntries(std::span<const store::PlainEntry> entries) {
    return store::addEntries(storeConnection(), vault(), entries);
}

void Session::saveFirstPassword(std::string_view password) {
    store::saveFirstPassword(passwords_.Recordset().connection(), vault(), password);
}

void Session::changePassword(std::string_view password) {
    const store::Connection& connection = passwords_.Recordset().connection();
    // The way back should the new password be forgotten: the store under the old one, complete
    // and verified before the change is written. Without it, the change is not made.
    keepBackup();
    store::changePassword(connection, vault(), password);
    try {
        store::pruneGenerations(connection.file(), engine_->databaseKey(), engine_->now());
    } catch (const store::StoreError&) {
        // Old generations stay until a start can remove them.
    }
}

void Session::keepBackup() {
    store::keepGeneration(engine_->pathOf(std::string(store::kStoreFileName)),
                          engine_->databaseKey(), engine_->now());
}

}  // namespace merkbox::session
