#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "store/engine.h"
#include "store/entry_batch.h"
#include "store/list_mac.h"
#include "store/record_source.h"
#include "store/seal_check.h"
#include "store/vault.h"

namespace merkbox::session {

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
    // there is none, and opens it (see store::openStoreAtStartup).
    store::Database open();

    // Opens the store as it is, for a command of the command line: no compaction, no
    // generation, no fresh store; StoreMissing where there is none.
    store::Database openExisting();
    // The stored password record as the password windows read it; empty for none.
    std::string storedPasswordRecord();

    // The file name of the newest backup generation of the store that opens with the database
    // key and passes the quick integrity check; empty when there is none.
    std::string newestReadableBackup();

    // Opens the vault when the password opens the stored verifier; the vault keeps that verifier.
    bool unlock(const std::string& verifier, const std::string& password);
    void lock() { vault().lock(); }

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
    // its own, so that the entry the main window shows stays current. A value that does not
    // open is a StoreError (SealBroken), never passed on as empty.
    void forEachEntry(const std::function<void(const store::PlainEntry&)>& visit);
    // Adds the entries at the end, sealed like typed ones, in one write: all of them or none.
    std::vector<std::int64_t> addEntries(const std::vector<store::PlainEntry>& entries);

  private:
    const store::Connection& storeConnection();

    // Declared first: the record sources reach the store through it.
    std::unique_ptr<store::Engine> engine_;
    store::RecordSource entries_;
    store::RecordSource passwords_;
};

}  // namespace merkbox::session
