#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "store/backups.h"
#include "store/compaction.h"
#include "store/connection.h"
#include "store/database_key.h"
#include "store/directory_lock.h"
#include "store/placement.h"
#include "store/restore.h"
#include "store/store_error.h"
#include "store/vault.h"

namespace merkbox::store {

// An open store, as OpenDatabase returns it. Record sources on the same file can be refreshed
// while it is held; they keep the connection open after it is released.
class Database {
  public:
    explicit Database(std::shared_ptr<Connection> connection)
        : connection_(std::move(connection)) {}

    const Connection& connection() const { return *connection_; }

  private:
    std::shared_ptr<Connection> connection_;
};

// The database engine: one per program. File names are taken relative to its folder, which is
// the working directory in the program. Making one touches no file, so it never fails for a
// folder that cannot be read; the first step that needs the folder reports that.
//
// The engine keeps the database key that every file it makes, compacts or opens is keyed with:
// the program hands it the key of its setting, a test a key it made itself.
class Engine {
  public:
    explicit Engine(const DatabaseKey& key, std::filesystem::path directory = ".");

    const DatabaseKey& databaseKey() const { return key_; }

    // Wipes the database password once the start has opened the store and dealt with its
    // generations; only the keys derived by then are kept. Before that, it derives the keys of
    // the generations a password change compares the store with (latestGenerations: the newest
    // made, and the newest dated after now), whose salt the start may not have met (a compaction
    // skipped, a generation of an earlier version). Files of any other salt are refused from
    // then on (StoreErrorCause::KeyForgotten).
    void forgetDatabasePassword();

    // Checks that the folder can be opened and still exists; a StoreError naming the folder in
    // full if not.
    void checkFolder() { lock_.checkFolder(); }

    // Compacts the store through the copy and puts the copy in the store's place, the store's
    // file becoming a backup generation (see compactStore). Refused with InUse while another
    // running Merkbox holds the folder, which for a store reached through a symbolic link is the
    // folder of the file it names.
    void CompactDatabase(const std::string& source, const std::string& destination);
    // Why the last compaction kept no backup generation of the store (see compactStore); nothing
    // where it kept one, made none by design, or left the store to another running Merkbox,
    // whose own start kept one.
    const std::optional<StoreError>& missingGeneration() const { return missingGeneration_; }

    // Puts the generation (a file name in the backup folder) in the store's place, the store
    // becoming a generation first (see restoreGeneration), and returns that generation; nothing
    // where there was no store. Refused with InUse while another running Merkbox has the store
    // open.
    std::optional<std::filesystem::path> RestoreGeneration(const std::string& store,
                                                           const std::string& generation);
    // Lets tests make a step of a restore fail.
    void setRestoreHook(RestoreHook hook) { restoreHook_ = std::move(hook); }

    // Whether another running Merkbox has the store open now, for a command that refuses to
    // work beside one.
    bool isOpenElsewhere(const std::string& store);
    // Holds the store's folder exclusively for the engine's lifetime (see DirectoryLock::hold);
    // InUse while another running Merkbox has the store open.
    void holdFolder(const std::string& store);
    // Lets go of the store's folder, held or shared, so that the next step takes it as a start
    // does; kept while a connection of this engine still has a file open.
    void releaseFolder(const std::string& store);
    // Takes up the copy a restore that was cut off left beside the store (see
    // takeUpRestoredCopy), where no other running Merkbox has the folder and this engine has no
    // file of it open; one that cannot be taken up now is left for a later run.
    void takeUpRestoredCopy(const std::string& store);

    // Creates a fresh store under the name, atomically: it is written and flushed under a
    // temporary name and then put in place without replacing anything (see
    // placeWithoutReplacing), so no half-made store is ever seen. Does nothing while another
    // instance holds the folder, which then creates or has the store, nor when the name is
    // taken by then.
    void CreateStore(const std::string& name);

    // Opens the store shared for reading and writing; waits while another instance compacts.
    Database OpenDatabase(const std::string& name);

    // The open connection to a file, for a record source naming it; NotOpen if there is none.
    std::shared_ptr<Connection> connectionFor(const std::string& name);

    std::filesystem::path pathOf(const std::string& name) const { return directory_ / name; }

    // What the master password unlocks; the record sets of the entries seal through it.
    Vault& vault() { return vault_; }

    // Lets tests make a step of the compaction fail.
    void setCompactionHook(CompactionHook hook) { compactionHook_ = std::move(hook); }
    // Lets tests act as a file system without hard links or without a rename that refuses to
    // replace.
    void setPlacementCalls(PlacementCalls calls) { placementCalls_ = std::move(calls); }
    // Lets the start-up benchmark measure a start without its backup generation.
    void setKeepsGenerations(bool keeps) { keepsGenerations_ = keeps; }
    // Lets tests set the clock that names backup generations and counts their retention.
    void setClock(std::function<std::chrono::local_seconds()> clock) { clock_ = std::move(clock); }
    std::chrono::local_seconds now() const { return clock_(); }
    // Lets tests shorten the wait for another instance's compaction.
    void setLockWait(std::chrono::milliseconds wait);
    // Lets tests shorten how long a store opened from now on waits for another program's lock.
    void setBusyTimeout(std::chrono::milliseconds timeout) { busyTimeout_ = timeout; }

  private:
    DirectoryLock& lockFor(const std::filesystem::path& store);

    DatabaseKey key_;
    std::filesystem::path directory_;
    // The working folder's lock, and the lock of the folder a linked store lives in.
    DirectoryLock lock_;
    std::unique_ptr<DirectoryLock> linkedLock_;
    std::chrono::milliseconds lockWait_{std::chrono::seconds(30)};
    std::map<std::filesystem::path, std::weak_ptr<Connection>> connections_;
    CompactionHook compactionHook_;
    RestoreHook restoreHook_;
    bool keepsGenerations_ = true;
    std::optional<StoreError> missingGeneration_;
    PlacementCalls placementCalls_ = PlacementCalls::system();
    std::function<std::chrono::local_seconds()> clock_ = localTimeNow;
    Vault vault_;
    std::chrono::milliseconds busyTimeout_ = Connection::kBusyTimeout;
};

}  // namespace merkbox::store
