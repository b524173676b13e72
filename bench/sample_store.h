#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "store/database_key.h"
#include "store/verifier.h"

namespace merkbox::bench {

// A private folder under the temporary directory, removed with everything in it on destruction.
class TemporaryFolder {
  public:
    TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    ~TemporaryFolder();

    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// The name field of entry i, so that a walk can prove it read the stored records in order.
std::string sampleName(std::int64_t index);

// Writes a store of the program's own schema holding the given number of entries into the folder,
// under the store's usual file name. The secret fields hold plain text, which the store steps
// never unseal; the password record holds a cheap verifier.
void writeSampleStore(const std::filesystem::path& folder, std::int64_t entries,
                      const store::DatabaseKey& key);

// The master password of the sample stores that have one.
inline constexpr const char* kSampleMasterPassword = "Tresor 4711";

// Like writeSampleStore, but as a store in daily use: it has a master password, whose verifier
// is made at the given cost, the entries' secret fields are sealed under its data key, and the
// list has its MAC.
void writeLockedSampleStore(const std::filesystem::path& folder, std::int64_t entries,
                            const store::DatabaseKey& key, store::KdfCost cost);

// A folder holding a sample store of the given size. Each size is written once per run and
// shared by all benchmarks; compaction and opening leave its records as they were. The key
// leaves derived for that store.
const std::filesystem::path& sampleStoreFolder(std::int64_t entries, const store::DatabaseKey& key);

// Removes every sample store of this run.
void removeSampleStores();

}  // namespace merkbox::bench
