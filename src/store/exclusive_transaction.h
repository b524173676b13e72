#pragma once

#include "store/connection.h"

namespace merkbox::store {

// Held while the store's file is copied and replaced: SQLite's EXCLUSIVE lock conflicts with every
// other connection's, so no program reads or writes the store meanwhile, and one that is in the
// middle of a transaction keeps the store from being replaced at all. The wait is short: a
// replacement is worth a moment, not a blocked program. A lock not granted is InUse. Rolled back
// unless committed.
class ExclusiveTransaction {
  public:
    explicit ExclusiveTransaction(const Connection& connection);
    ExclusiveTransaction(const ExclusiveTransaction&) = delete;
    ExclusiveTransaction& operator=(const ExclusiveTransaction&) = delete;
    ~ExclusiveTransaction();

    void commit();

  private:
    const Connection& connection_;
};

}  // namespace merkbox::store
