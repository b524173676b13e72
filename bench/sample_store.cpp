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
#include "store/private_file.h"
#include "store/schema.h"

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

// Seals the secret fields when a vault is given, as the program stores them after its first
// master password.
void writeStoreFile(const fs::path& folder, std::int64_t entries, const store::DatabaseKey& key,
                    const store::Vault* vault) {
    const fs::path file = folder / store::kStoreFileName;
    store::createPrivateFile(file);
    store::Connection connection(file, key);
    store::initialiseFreshStore(connection);
    // One transaction and one statement: committing every row would take minutes at 100,000.
    connection.execute("BEGIN IMMEDIATE");
    store::Statement insert =
        connection.prepare("INSERT INTO Haupt (name, account, pin) VALUES (?1, ?2, ?3)");
    for (std::int64_t i = 0; i < entries; ++i) {
        const std::string name = sampleName(i);
        std::string account = numbered("konto", i) + "@example.org";
        std::string pin = numbered("pin", i * 7919 % 1000003);
        if (vault != nullptr) {
            account = vault->seal(account, 1);
            pin = vault->seal(pin, 2);
        }
        insert.bind(1, std::string_view(name));
        insert.bind(2, std::string_view(account));
        insert.bind(3, std::string_view(pin));
        insert.step();
        insert.reset();
    }
    connection.execute("COMMIT");
}

// Stores the verifier of the sample master password.
void writeVerifier(const fs::path& folder, const store::DatabaseKey& key,
                   const std::string& verifier) {
    store::Connection connection(folder / store::kStoreFileName, key);
    connection.prepare("UPDATE kennwort SET passwort = ?1")
        .bind(1, std::string_view(verifier))
        .step();
}

}  // namespace

void writeSampleStore(const fs::path& folder, std::int64_t entries, const store::DatabaseKey& key) {
    writeStoreFile(folder, entries, key, nullptr);
    // The start-up refuses secret values beside "#"; the store steps never unseal them.
    store::Vault vault;
    writeVerifier(folder, key, vault.create(kSampleMasterPassword, store::KdfCost{1, 8192}));
}

void writeLockedSampleStore(const fs::path& folder, std::int64_t entries,
                            const store::DatabaseKey& key, store::KdfCost cost) {
    store::Vault vault;
    const std::string verifier = vault.create(kSampleMasterPassword, cost);
    writeStoreFile(folder, entries, key, &vault);
    writeVerifier(folder, key, verifier);
}

const fs::path& sampleStoreFolder(std::int64_t entries, const store::DatabaseKey& key) {
    auto& stores = sampleStores();
    auto found = stores.find(entries);
    if (found == stores.end()) {
        auto folder = std::make_unique<TemporaryFolder>();
        writeSampleStore(folder->path(), entries, key);
        found = stores.emplace(entries, std::move(folder)).first;
    }
    return found->second->path();
}

void removeSampleStores() {
    sampleStores().clear();
}

}  // namespace merkbox::bench
