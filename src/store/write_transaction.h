#pragma once

#include "store/connection.h"

namespace merkbox::store {

// One write to the store: BEGIN IMMEDIATE takes the write lock at once, so that what the
// transaction reads is what its writes replace, and a second running Merkbox waits until it is
// committed or rolled back. Rolled back unless committed; only the file this connection opened is
// written, never one renamed over it since.
class WriteTransaction {
  public:
    explicit WriteTransaction(const Connection& connection);
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;
    ~WriteTransaction();

    void commit();

  private:
    const Connection& connection_;
    bool committed_ = false;
};

}  // namespace merkbox::store
