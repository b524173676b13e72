#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "store/engine.h"
#include "store/entry_origin.h"
#include "store/merge.h"
#include "store/record_source.h"
#include "support/store_fixture.h"

namespace merkbox::testing {

// A store file opened and unlocked as the program does after the master password, brought to
// today's format (identities included), with the edits the windows make: each a transaction of
// its own through the record set.
class EditedStore {
  public:
    explicit EditedStore(const std::string& file);

    void add(const Entry& entry);
    // Changes the entry with this name to the given values; a failure where there is none.
    void change(const std::string& name, const Entry& entry);
    void remove(const std::string& name);
    // Merges the other store file, opened with its master password, into this one.
    store::MergeCounts merge(const std::filesystem::path& other,
                             const std::string& otherPassword = kMasterPassword);

    const store::Connection& connection() const { return database_.connection(); }
    store::Vault& vault() { return engine_.vault(); }

  private:
    bool moveTo(const std::string& name);

    store::Engine engine_;
    store::Database database_;
    store::RecordSource source_;
};

// A store's entries in a fixed order, for comparing regardless of table order.
std::vector<Entry> sortedEntries(const std::filesystem::path& file,
                                 const std::string& password = kMasterPassword);

// Every entry's identity and ancestry, in table order.
std::vector<store::Origin> storedOrigins(const std::filesystem::path& file);
// Every deletion record's text, as anyone with the database password reads it.
std::vector<std::string> storedDeletionRecords(const std::filesystem::path& file);

}  // namespace merkbox::testing
