/*
 * Drives a store that start-up has opened through the program's reads, unlock, checks, upgrade and
 * writes, calling broken() when a promise fails. Nearly every step runs inside attempt(), so a
 * StoreError ends that step while the walk goes on. The steps share the engine's vault: whether
 * walkStore manages to unlock it decides whether the checks after unlock and the password change
 * run at all. They also share the connection taken from the password record set, which every later
 * step uses.
 */
#include "store_walk.h"

#include <optional>
#include <string>

#include "fuzz_checks.h"
#include "store/list_mac.h"
#include "store/master_password.h"
#include "store/record_source.h"
#include "store/schema.h"
#include "store/seal_check.h"
#include "store/verifier.h"

namespace merkbox::fuzz {

namespace {

using store::StoreError;
using store::StoreErrorCause;

const std::string kStore(store::kStoreFileName);
const std::string kPasswordField(store::kPasswordField);

// Reads positions 0, 1, 2 and onward until NoSuchField; any other StoreError at a position is
// swallowed and the loop moves on. The values themselves are discarded.
void readFields(store::RecordSet& records) {
    for (int position = 0;; ++position) {
        try {
            records.Fields(position).Value();
        } catch (const StoreError& error) {
            if (error.cause() == StoreErrorCause::NoSuchField) {
                return;
            }
        }
    }
}

// Walks the records front to back; the record set's own bookkeeping must hold whatever the
// store holds.
void readAll(store::RecordSet& records) {
    // The count is taken before walking. MoveFirst runs inside attempt, so a failing or empty set
    // still reaches the Eof test. With a count of 3, the fourth pass through the loop is already
    // broken.
    const long count = records.RecordCount();
    long walked = 0;
    attempt([&] { records.MoveFirst(); });
    while (!records.Eof()) {
        if (++walked > count) {
            broken("the walk runs past RecordCount");
        }
        // Jumping to the current record's own bookmark must work and must land on the same record.
        const store::Bookmark here = records.GetBookmark();
        readFields(records);
        try {
            records.SetBookmark(here);
        } catch (const StoreError&) {
            broken("the current record's bookmark is not found");
        }
        if (records.GetBookmark() != here) {
            broken("a bookmark leads to another record");
        }
        records.MoveNext();
    }
    if (walked != count) {
        broken("the walk misses records that RecordCount counts");
    }
}

// The add, the edit and the delete are independent attempts; each later one moves to the first
// record itself, so a failed add does not stop them.
void changeEntries(store::RecordSet& entries, std::string_view masterPassword) {
    attempt([&] {
        entries.AddNew();
        entries.Fields(0).SetValue(std::string(masterPassword));
        // Sealed fields refuse while the vault is locked; the name alone is still stored.
        attempt([&] { entries.Fields(1).SetValue(std::string("4711")); });
        attempt([&] { entries.Fields(2).SetValue(std::nullopt); });
        entries.Update();
    });
    attempt([&] {
        entries.MoveFirst();
        entries.Edit();
        entries.Fields(0).SetValue(std::string("Geändert"));
        entries.Update();
    });
    attempt([&] {
        entries.MoveFirst();
        entries.Delete();
        entries.MoveNext();
    });
}

// The checks and the upgrade that follow the master password in the program; every promise of
// them that the store's own state allows is held.
void afterUnlock(store::Engine& engine, const store::Connection& connection,
                 std::string_view masterPassword) {
    // If the first seal check throws, before stays default-constructed, and the later comparison
    // is made against that.
    store::SealCheck before;
    attempt([&] { before = store::checkSeals(connection, engine.vault()); });
    attempt([&] { store::checkListMac(connection, engine.vault()); });
    // The upgrade runs between two seal checks, and the broken result must come out the same on
    // both sides of it.
    attempt([&] { store::upgradeStore(connection, engine.vault(), masterPassword); });
    attempt([&] {
        if (store::checkSeals(connection, engine.vault()).broken != before.broken) {
            broken("the upgrade opens and breaks no seal");
        }
        // Once the upgrade is written, the verifier is of today's format, with a MAC beside it.
        if (!store::isFirstFormatVerifier(engine.vault().verifier()) &&
            store::checkListMac(connection, engine.vault()).result ==
                store::ListMacCheck::Result::Missing) {
            broken("today's verifier goes with a list MAC");
        }
    });
}

// A password change seals anew what opened before, under a new key; what did not open stays.
void changePassword(store::Engine& engine, const store::Connection& connection,
                    std::string_view masterPassword) {
    // Everything here is one attempt, so a failing first seal check skips the password change
    // altogether.
    attempt([&] {
        const store::SealCheck before = store::checkSeals(connection, engine.vault());
        store::changePassword(connection, engine.vault(), masterPassword);
        if (store::checkSeals(connection, engine.vault()).broken != before.broken) {
            broken("a password change keeps every value that opened");
        }
        if (store::checkListMac(connection, engine.vault()).result !=
            store::ListMacCheck::Result::Matches) {
            broken("a password change seals the list");
        }
    });
}

}  // namespace

void walkStore(store::Engine& engine, std::string_view masterPassword, bool writes) {
    // The vault is set to the cheapest cost before any step that may wrap the key.
    engine.vault().setCostForTests(kCheapestCost);
    store::RecordSource passwords(engine, kStore, std::string(store::kPasswordTable));
    std::optional<std::string> verifier;
    // Takes the password field of the first record; if any step here fails, verifier stays empty.
    attempt([&] {
        passwords.Refresh();
        readAll(passwords.Recordset());
        passwords.Recordset().MoveFirst();
        verifier = passwords.Recordset().Fields(kPasswordField).Value();
    });
    const store::Connection* connection = nullptr;
    // Fetched in its own attempt, so it is set even when reading the records failed.
    attempt([&] { connection = &passwords.Recordset().connection(); });
    // A verifier that does not parse or is not cheap leaves the vault locked, and the checks after
    // unlock are skipped.
    if (verifier && store::Vault::isVerifier(*verifier) && isCheapVerifier(*verifier)) {
        attempt([&] {
            if (engine.vault().unlock(*verifier, masterPassword) && connection != nullptr) {
                afterUnlock(engine, *connection, masterPassword);
            }
        });
    }

    store::RecordSource entries(engine, kStore, std::string(store::kEntriesTable));
    attempt([&] {
        entries.Refresh();
        readAll(entries.Recordset());
    });
    if (!writes || connection == nullptr) {
        return;
    }
    // Compared as an optional, so this holds only when a verifier was read and equals the
    // sentinel.
    if (verifier == store::kNoPasswordSentinel) {
        attempt([&] {
            store::saveFirstPassword(*connection, engine.vault(), masterPassword);
            if (store::checkListMac(*connection, engine.vault()).result !=
                store::ListMacCheck::Result::Matches) {
                broken("the first password seals the list");
            }
        });
    }
    attempt([&] { changeEntries(entries.Recordset(), masterPassword); });
    attempt([&] {
        // Rereading after the changes makes readAll check the set's bookkeeping after the add,
        // edit and delete.
        entries.Refresh();
        readAll(entries.Recordset());
    });
    // Runs only if the vault is unlocked by this point; otherwise the walk ends without a password
    // change.
    if (engine.vault().unlocked()) {
        changePassword(engine, *connection, masterPassword);
    }
}

}  // namespace merkbox::fuzz
