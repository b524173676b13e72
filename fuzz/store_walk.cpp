#include "store_walk.h"

#include <optional>
#include <string>

#include "fuzz_checks.h"
#include "store/record_source.h"
#include "store/schema.h"

namespace merkbox::fuzz {

namespace {

using store::StoreError;
using store::StoreErrorCause;

const std::string kStore(store::kStoreFileName);
const std::string kPasswordField(store::kPasswordField);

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
    const long count = records.RecordCount();
    long walked = 0;
    attempt([&] { records.MoveFirst(); });
    while (!records.Eof()) {
        if (++walked > count) {
            broken("the walk runs past RecordCount");
        }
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

}  // namespace

void walkStore(store::Engine& engine, std::string_view masterPassword, bool writes) {
    store::RecordSource passwords(engine, kStore, std::string(store::kPasswordTable));
    std::optional<std::string> verifier;
    attempt([&] {
        passwords.Refresh();
        readAll(passwords.Recordset());
        passwords.Recordset().MoveFirst();
        verifier = passwords.Recordset().Fields(kPasswordField).Value();
    });
    if (verifier && store::Vault::isVerifier(*verifier) && isCheapVerifier(*verifier)) {
        attempt([&] { engine.vault().unlock(*verifier, masterPassword); });
    }

    store::RecordSource entries(engine, kStore, std::string(store::kEntriesTable));
    attempt([&] {
        entries.Refresh();
        readAll(entries.Recordset());
    });
    if (!writes) {
        return;
    }
    attempt([&] { changeEntries(entries.Recordset(), masterPassword); });
    attempt([&] {
        entries.Refresh();
        readAll(entries.Recordset());
    });
    if (engine.vault().unlocked()) {
        // A password change: the same data key under a new verifier.
        attempt([&] {
            store::RecordSet& records = passwords.Recordset();
            records.MoveFirst();
            records.Edit();
            records.Fields(kPasswordField)
                .SetValue(engine.vault().rewrap(masterPassword, kCheapestCost));
            records.Update();
        });
    }
}

}  // namespace merkbox::fuzz
