#include "exclusive_transaction.h"

#include <sqlite3.h>

#include <chrono>
#include <string>

#include "store/store_error.h"

namespace merkbox::store {

namespace {

constexpr std::chrono::milliseconds kLockWait{1000};

}  // namespace

ExclusiveTransaction::ExclusiveTransaction(const Connection& connection) : connection_(connection) {
    connection_.setBusyTimeout(kLockWait);
    try {
        connection_.execute("BEGIN EXCLUSIVE");
    } catch (const StoreError& error) {
        connection_.setBusyTimeout(Connection::kBusyTimeout);
        throw StoreError(StoreErrorCause::InUse, connection_.file(),
                         std::string("another program uses the store: ") + error.what());
    }
    connection_.setBusyTimeout(Connection::kBusyTimeout);
}

ExclusiveTransaction::~ExclusiveTransaction() {
    if (sqlite3_get_autocommit(connection_.handle()) == 0) {
        try {
            connection_.execute("ROLLBACK");
        } catch (const StoreError&) {
            // Closing the connection ends the transaction as well.
        }
    }
}

void ExclusiveTransaction::commit() {
    connection_.execute("COMMIT");
}

}  // namespace merkbox::store
