#pragma once

#include <filesystem>

#include "store/connection.h"
#include "store/database_key.h"

namespace merkbox::store {

// A new file, private to its owner, attached to the store's connection to take a copy of the
// store. It is keyed with the store's salt, so the key derived for the store opens it as well. It
// keeps no journal and makes no syncs: its caller flushes and verifies it before it is used, and
// until then a crash leaves only a stale copy. The connection must be in no transaction while it
// is attached or detached.
class AttachedCopy {
  public:
    AttachedCopy(const Connection& source, const std::filesystem::path& copy,
                 const DatabaseKey& key);
    AttachedCopy(const AttachedCopy&) = delete;
    AttachedCopy& operator=(const AttachedCopy&) = delete;
    // Detaches it where detach() was not reached.
    ~AttachedCopy();

    // Writes the store's schema and records into the copy, within the caller's transaction.
    void exportStore() const;
    void detach();

  private:
    const Connection& source_;
    bool attached_ = true;
};

}  // namespace merkbox::store
