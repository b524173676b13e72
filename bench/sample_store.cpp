#include "sample_store.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <stdlib.h>

#include "store/connection.h"
#include "store/data_key.h"
#include "store/list_mac.h"
#include "store/private_file.h"
#include "store/schema.h"
#include "store/verifier.h"

namespace merkbox::bench {

namespace {

namespace fs = std::filesystem;

std::map<std::int64_t, std::unique_ptr<TemporaryFolder>>& sampleStores() {
    static std::map<std::int64_t, std::unique_ptr<TemporaryFolder>> stores;
    return stores;
}

std::string numbered(const char* prefix, std::int64_t index) {
    char text[48];
    std::snprintf(text, sizeof text, "%s %07lld", prefix, static_cast<long long>(index));
    return text;
}

}  // namespace

TemporaryFolder::TemporaryFolder() {
    std::string pattern = (fs::temp_directory_path() / "merkbox-bench-XXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (::mkdtemp(name.data()) == nullptr) {
        throw std::runtime_error("cannot create a folder from " + pattern + ": " +
                                 std::strerror(errno));
    }
    path_ = name.data();
}

TemporaryFolder::~TemporaryFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

std::string sampleName(std::int64_t index) {
    return numbered("Eintrag", index);
}

namespace {

// Seals the secret fields when a data key is given, as the program stores them after its first
// master password; the entries get the keys 1, 2, 3 ...
void writeStoreFile(const fs::path& folder, std::int64_t entries, const store::DatabaseKey& key,
                    const store::DataKey* dataKey) {
    const fs::path file = folder / store::kStoreFileName;
    store::createPrivateFile(file);
    store::Connection connection(file, key);
    store::initialiseFreshStore(connection);
    // One transaction and one statement: committing every row would take minutes at 100,000.
    connection.execute("BEGIN IMMEDIATE");
    store::Statement insert =
        connection.prepare("INSERT INTO Haupt (id, name, account, pin) VALUES (?1, ?2, ?3, ?4)");
    for (std::int64_t i = 0; i < entries; ++i) {
        const std::int64_t id = i + 1;
        const std::string name = sampleName(i);
        std::string account = numbered("konto", i) + "@example.org";
        std::string pin = numbered("pin", i * 7919 % 1000003);
        if (dataKey != nullptr) {
            account = dataKey->seal(account, id, 1);
            pin = dataKey->seal(pin, id, 2);
        }
        insert.bind(1, id);
        insert.bind(2, std::string_view(name));
        insert.bind(3, std::string_view(account));
        insert.bind(4, std::string_view(pin));
        insert.step();
        insert.reset();
    }
    connection.execute("COMMIT");
}

// Stores the verifier of the sample master password, with the list MAC under its data key.
void writePasswordRecord(const fs::path& folder, const store::DatabaseKey& key,
                         const store::DataKey& dataKey, store::KdfCost cost) {
    store::Connection connection(folder / store::kStoreFileName, key);
    const std::string record =
        store::passwordRecordText(store::wrapDataKey(dataKey, kSampleMasterPassword, cost),
                                  store::listMacOf(connection, dataKey));
    connection.prepare("UPDATE kennwort SET passwort = ?1")
        .bind(1, std::string_view(record))
        .step();
}

}  // namespace

void writeSampleStore(const fs::path& folder, std::int64_t entries, const store::DatabaseKey& key) {
    writeStoreFile(folder, entries, key, nullptr);
    // The start-up refuses secret values beside "#"; the store steps never unseal them.
    writePasswordRecord(folder, key, store::DataKey::random(), store::KdfCost{1, 8192});
}

void writeLockedSampleStore(const fs::path& folder, std::int64_t entries,
                            const store::DatabaseKey& key, store::KdfCost cost) {
    const store::DataKey dataKey = store::DataKey::random();
    writeStoreFile(folder, entries, key, &dataKey);
    writePasswordRecord(folder, key, dataKey, cost);
}

const fs::path& sampleStoreFolder(std::int64_t entries, const store::DatabaseKey& key) {
    auto& stores = sampleStores();
    auto found = stores.find(entries);
    if (found == stores.end()) {
        auto folder = std::make_unique<TemporaryFolder>();
        writeSampleStore(folder->path(), entries, key);
        found = stores.emplace(entries, std::move(folder)).first;
    }
    // The key derives for this store's salt now, outside any timing; the engines made from it
    // take the derived key along, as the program's one engine keeps it for the whole start.
    key.keyFor(found->second->path() / store::kStoreFileName);
    return found->second->path();
}

void removeSampleStores() {
    sampleStores().clear();
}

}  // namespace merkbox::bench
