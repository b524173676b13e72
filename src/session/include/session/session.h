#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "store/engine.h"
#include "store/entry_batch.h"
#include "store/list_mac.h"
#include "store/merge.h"
#include "store/record_source.h"
#include "store/seal_check.h"
#include "store/store_error.h"
#include "store/vault.h"

namespace merkbox::session {

// What an unlock found beyond the password: the secrets that do not open and whether the list of
// entries still has its MAC.
struct UnlockFindings {
    store::SealCheck seals;
    store::ListMacCheck list;
};

// How a command's unlock ended.
enum class UnlockResult {
    Unlocked,
    NoPassword,      // the store holds no master password yet
    WrongPassword,   // the password does not open the stored verifier
    AllSealsBroken,  // it opens, but none of the secrets: the vault is locked again
};

struct UnlockOutcome {
    UnlockResult result = UnlockResult::WrongPassword;
    UnlockFindings findings;
};

// One backup generation as a listing shows it.
struct BackupInfo {
    std::string file;
    std::chrono::local_seconds made;
    // How many entries it holds; nothing when it does not open with the database key.
    std::optional<std::int64_t> entries;
    // Dated after now: the clock was wrong when it was made, or it came from another computer.
    // Such generations follow the others in the list, since when they were made is not known.
    bool datedAhead = false;
};

// Whether a master password opens another store to be merged into this one.
enum class OtherStoreResult {
    Opens,
    WrongPassword,  // it holds a master password, another one
    NoPassword,     // it holds none yet ("#")
    // The password opens it, but its list MAC is missing or does not match: its entries,
    // identities or deletions were changed outside this program. It is not merged.
    ListChanged,
};

// What the start did with the conflict copies beside the store; every copy is in one list, named
// by its whole path.
struct ConflictCopies {
    std::vector<std::filesystem::path> merged;         // merged, and moved into the backup folder
    std::vector<std::filesystem::path> notMoved;       // merged, but still where they were
    std::size_t entriesCameIn = 0;                     // over every merged copy
    std::vector<std::filesystem::path> otherPassword;  // left alone: they need another password
    std::vector<std::filesystem::path> listChanged;    // left alone: changed outside the program
    std::vector<std::filesystem::path> notMerged;      // left alone: unreadable, or no write
    std::filesystem::path backupFolder;
    bool empty() const {
        return merged.empty() && notMoved.empty() && otherPassword.empty() && listChanged.empty() &&
               notMerged.empty();
    }
};

enum class RestoreResult {
    Restored,                 // the store as it was is a generation now
    RestoredWhereNoStoreWas,  // there was no store to keep
    NotAGeneration,           // the name is not one of the store's generations
    Unreadable,               // it does not open or is damaged; nothing was changed
};

// One run's work on the store, without any window: the engine with its database key, the vault
// that the master password opens, and the two record sources on the store file, entries and the
// password record. The windows show what it reads and ask it to write; a command line can use
// it the same way.
class Session {
  public:
    explicit Session(std::unique_ptr<store::Engine> engine);
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    store::Engine& engine() { return *engine_; }
    store::Vault& vault() { return engine_->vault(); }

    // The entries (table Haupt) and the password record (table kennwort) of the store file.
    store::RecordSource& entries() { return entries_; }
    store::RecordSource& passwords() { return passwords_; }

    // Start-up: compacts the store where no other Merkbox has it open, creates a fresh one where
    // there is none, and opens it (see store::openStoreAtStartup); then the database password
    // is forgotten, and only the keys derived from it are kept.
    store::Database open();
    // Why that start kept no backup generation of the store (see
    // store::Engine::missingGeneration), for the windows to tell once the master password is
    // given; handed out once, nothing after that.
    std::optional<store::StoreError> takeMissingStartBackup();

    // Opens the store as it is, for a command of the command line: no compaction, no
    // generation, no fresh store; StoreMissing where there is none. Then the database password
    // is forgotten, as after open().
    store::Database openExisting();
    // The stored password record as the password windows read it; empty for none.
    std::string storedPasswordRecord();

    // The file name of the backup generation a damaged store's message offers
    // (store::newestReadableGeneration, on the engine's clock); empty when there is none.
    std::string newestReadableBackup();

    // Whether the store file exists (a link to one counts).
    bool storeExists() const;
    // Whether the open store holds a master password, as opposed to none yet ("#").
    bool hasMasterPassword();

    // Keeps every other Merkbox out of the store's folder until the session ends, for a command
    // that must not work beside the windows; false while another one has the store open. Taken
    // before any question is asked, so that nothing can come in between. The copy a restore that
    // was cut off left beside the store is taken up then (see store::takeUpRestoredCopy).
    bool holdFolder();

    // Opens the vault when the password opens the stored verifier; the vault keeps that verifier.
    bool unlock(const std::string& verifier, const std::string& password);
    // What follows a right password before the user is let in, in the windows and on the
    // command line alike: every secret is tried once, and where not one opens, the vault is
    // locked again at once (its key may belong to another store) and nothing else happens;
    // otherwise the list of entries is compared with its MAC, a store of an earlier format is
    // brought up to date and the current entry read again. A step that fails is left out, as the
    // windows do; what the steps found is returned.
    // A command, whose start made no backup generation, keeps one before the upgrade changes the
    // store; where none can be kept, the store is left in its format this time.
    enum class BeforeUpgrade { Nothing, KeepBackup };
    UnlockFindings settleUnlock(std::string_view password,
                                BeforeUpgrade before = BeforeUpgrade::Nothing);
    // The whole unlock for a command on the opened store: the stored record read, the password
    // tried, then settleUnlock with a backup kept before an upgrade.
    UnlockOutcome unlockStore(std::string_view password);
    // Forgets the data key: until the next unlock no secret opens and none can be written.
    void lock();
    bool unlocked() const { return engine_->vault().unlocked(); }

    // Whether the password is the one this run unlocked with. The proofs asked for again while
    // the program runs compare with the verifier the vault holds, never with the record in the
    // file, which another program may have replaced since.
    bool isUnlockedPassword(const std::string& password) const;

    // Tries every stored secret once under the open vault; the record sources stay where they
    // are.
    store::SealCheck checkSeals();
    // Compares the list MAC with the list of entries under the open vault.
    store::ListMacCheck checkListMac();
    // Brings the store to today's format after an unlock (see store::upgradeStore).
    void upgrade(std::string_view password);
    // Reads the current entry again, with what the store holds now.
    void rereadCurrentEntry();

    // The first master password, stored only while the store still holds the sentinel (see
    // store::saveFirstPassword).
    void saveFirstPassword(std::string_view password);
    // Keeps the store as it is now as a backup generation, an exported and verified copy (see
    // store::keepGeneration), before a step that is hard to take back.
    void keepBackup();
    // A new master password and a new data key, with every entry sealed anew (see
    // store::changePassword). First the store as it is becomes a backup generation, which opens
    // with the old password; where it cannot be made, the password stays as it is.
    void changePassword(std::string_view password);

    // Every entry in table order with its secret fields opened, read through a record source of
    // its own, so that the entry the main window shows stays current. A value that does not open
    // is passed on empty, as the windows show it, with `complete` false.
    void forEachEntry(
        const std::function<void(const store::PlainEntry& entry, bool complete)>& visit);
    // Adds the entries at the end, sealed like typed ones, in one write: all of them or none.
    std::vector<std::int64_t> addEntries(std::span<const store::PlainEntry> entries);
    std::vector<std::int64_t> addEntries(const std::vector<store::PlainEntry>& entries) {
        return addEntries(std::span<const store::PlainEntry>(entries));
    }

    // The store's backup generations, newest first as store::newestFirst orders them, with
    // their entries counted. A backup folder that cannot be read is a StoreError naming it.
    std::vector<BackupInfo> backups();
    // Puts a generation in the store's place once it is known to be one and to open; the store
    // as it was becomes a generation first. Refused with InUse while another Merkbox has it
    // open; a failed step is a StoreError and leaves the store as it was.
    RestoreResult restoreBackup(const std::string& name);

    // The way back from a start whose store did not open: the newest readable generation (see
    // newestReadableBackup), where the failure lies in the store's content, which a restore
    // replaces; nothing where there is none, or where the failure lies in the folder, in another
    // program or in the setting, which a restore cannot mend.
    std::optional<BackupInfo> backupForFailedStart(const store::StoreError& failure);
    // Puts a generation back after a start whose store did not open, as restoreBackup does. The
    // folder is given up before, as the failed start may still have it shared, and after, so
    // that open() starts on the restored store as any start does.
    RestoreResult restoreAtStart(const std::string& name);

    // Opens another Merkbox store for a merge, only to read it: the file proved to be a store of
    // this program, its data key taken with the password and kept for mergeOtherStore. Its
    // database key must have been derived before the database password was forgotten (see
    // store::DatabaseKey::deriveFor); a file that is no store is a StoreError naming it.
    OtherStoreResult openOtherStore(const std::filesystem::path& file, std::string_view password);
    // Merges the store opened by openOtherStore into this one (see store::mergeStore), the vault
    // unlocked; the entries are read again. The caller keeps a backup generation first. The
    // other store's key is forgotten then.
    store::MergeCounts mergeOtherStore();
    // At the start, after the unlock: the conflict copies of the store in its folder (see
    // store::isConflictCopyName) that open with the same master password are merged, each after
    // a backup generation, and moved into the backup folder; the others are named. Nothing where
    // another Merkbox had the store open when this one started, nor where no generation can be
    // kept. Only once a run: the prompt after a lock finds nothing to do.
    ConflictCopies mergeConflictCopies(std::string_view password);

  private:
    // Whether a password record's text is a master password, as opposed to none yet ("#").
    static bool holdsMasterPassword(const std::string& record);
    const store::Connection& storeConnection();

    // Declared first: the record sources reach the store through it.
    std::unique_ptr<store::Engine> engine_;
    store::RecordSource entries_;
    store::RecordSource passwords_;
    // The store as opened last, held for the session's lifetime.
    std::optional<store::Database> database_;
    std::optional<store::StoreError> missingStartBackup_;
    // Whether another Merkbox had the store open when open() began.
    bool openElsewhereAtStart_ = false;
    // Whether this run has looked for conflict copies already.
    bool conflictCopiesLookedFor_ = false;
    // The store openOtherStore opened, until it is merged.
    std::filesystem::path otherFile_;
    std::optional<store::DataKey> otherKey_;
};

}  // namespace merkbox::session
