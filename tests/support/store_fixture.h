#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "store/database_key.h"
#include "store/engine.h"
#include "store/record_set.h"
#include "store/record_source.h"
#include "store/store_error.h"
#include "store/vault.h"

namespace merkbox::testing {

using store::FieldValue;

// One record of Haupt, as the tests plant and read it.
struct Entry {
    FieldValue name;
    FieldValue account;
    FieldValue pin;
    bool operator==(const Entry&) const = default;
};

void PrintTo(const Entry& entry, std::ostream* out);

// The key every test store is made with: the program's default database password, derived
// with a few rounds, since the derivation is the costliest step of opening a store and what a
// test checks does not depend on it. Only a key of the same rounds opens such a store.
inline constexpr const char* kTestDatabasePassword = "ruth5071";
inline constexpr int kTestDerivationRounds = 2;
store::DatabaseKey testKey();
// The key the program derives from its default setting, at the real cost: for the tests of the
// setting and the derivation itself, and for stores that Debian's sqlcipher shell reads.
store::DatabaseKey programKey();
// An engine keyed like the test stores.
std::unique_ptr<store::Engine> testEngine();

// The master password of the test stores, and a key derivation cheap enough for many checks;
// the program itself always derives at the production cost.
inline constexpr const char* kMasterPassword = "Meister";
inline constexpr store::KdfCost kTestCost{1, 8192};

// Writes a store file directly, without the program's start-up, as the program writes it. A
// master password other than "#" is stored as a verifier with the list MAC, the entries' secret
// fields are sealed under its data key and every entry has its identity; with "#" or no value
// the password and the entries are stored as they are. The entries get the keys 1, 2, 3 ...
void writeStore(const std::filesystem::path& file, const std::vector<Entry>& entries,
                const FieldValue& password = std::string(kMasterPassword),
                const store::DatabaseKey& key = testKey());

// The same as the stores made before entries had identities and ancestries.
void writeStoreBeforeIdentities(const std::filesystem::path& file,
                                const std::vector<Entry>& entries);

// The same in the format of the stores made before seals were bound to their entry and the
// list had its MAC: secrets sealed to their field only, a verifier alone in the password record.
void writeFirstFormatStore(const std::filesystem::path& file, const std::vector<Entry>& entries);

// A secret sealed as the first format sealed it: bound to its field alone, not padded.
std::string sealInFirstFormat(const store::DataKey& key, const std::string& text, int field);
// A verifier as the first format wrote it, which went without a list MAC.
std::string wrapInFirstFormat(const store::DataKey& key, std::string_view password,
                              store::KdfCost cost);

// Makes a data key for a master password, wraps it at the test cost, and unlocks the vault with
// it; returns the verifier.
std::string unlockWithNewKey(store::Vault& vault, std::string_view password);

// The entries of "Merkbox.mdb" in the working directory, as the program reaches them once the
// master password has been given: the store opened, the vault unlocked, the entries refreshed.
struct UnlockedEntries {
    UnlockedEntries();

    store::Engine engine{testKey()};
    store::Database database;
    store::RecordSource source;

    store::RecordSet& records() { return source.Recordset(); }
};

// Reads a store file on a connection of its own, in table order; secret fields are unsealed
// with the master password when the store holds a verifier.
std::vector<Entry> readEntries(const std::filesystem::path& file,
                               std::string_view masterPassword = kMasterPassword,
                               const store::DatabaseKey& key = testKey());
// The names of the entries in table order, as anyone with the database password reads them.
std::vector<FieldValue> readNames(const std::filesystem::path& file,
                                  const store::DatabaseKey& key = testKey());
// The stored password field as it is: "#", a verifier, or no value.
FieldValue readPassword(const std::filesystem::path& file,
                        const store::DatabaseKey& key = testKey());
// Whether the store's verifier opens with this master password.
bool passwordOpens(const std::filesystem::path& file, std::string_view masterPassword);

// Stores the password field as it is, as another program would: "#", a verifier, any text.
void writePassword(const std::filesystem::path& file, const FieldValue& stored,
                   const store::DatabaseKey& key = testKey());

// Changes one character inside the stored value of a column of Haupt ("account" or "pin") for
// the entries with this name, as someone editing the file would; the length stays the same.
void alterStoredValue(const std::filesystem::path& file, std::string_view column,
                      std::string_view name, const store::DatabaseKey& key = testKey());

// Runs SQL on a connection of its own, as another program would.
void executeSql(const std::filesystem::path& file, std::string_view sql,
                const store::DatabaseKey& key = testKey());

// Runs SQL on the schema table itself (with writable_schema), as only someone crafting a file
// would.
void editSchema(const std::filesystem::path& file, std::string_view sql,
                const store::DatabaseKey& key = testKey());

std::string fileBytes(const std::filesystem::path& file);
void writeBytes(const std::filesystem::path& file, const std::string& bytes);

// The names of the files in a folder, sorted. The backup folder's generations are not listed,
// but whatever else lies in that folder is, as "Merkbox-Sicherungen/<name>".
std::vector<std::string> filesIn(const std::filesystem::path& folder);

// Everything in a folder as it lies, by name: each file with its permissions and bytes, each
// link with its target, each folder below it and each pipe or device with its permissions; so
// a test can show that nothing was changed, added or removed.
std::map<std::string, std::string> folderContents(const std::filesystem::path& folder);

// Runs the action and returns the cause of the StoreError it throws; fails the test if it
// throws nothing.
template <typename Action>
store::StoreErrorCause causeOf(Action&& action) {
    try {
        action();
    } catch (const store::StoreError& error) {
        return error.cause();
    }
    ADD_FAILURE() << "expected a StoreError";
    return store::StoreErrorCause::Database;
}

}  // namespace merkbox::testing
