#include "write_transaction.h"

#include <sqlite3.h>

namespace merkbox::store {

WriteTransaction::WriteTransaction(const Connection& connection) : connection_(connection) {
    connection_.ensureNotReplaced();
    connection_.execute("BEGIN IMMEDIATE");
}

WriteTransaction::~WriteTransaction() {
    // A failed statement may have ended the transaction already.
    if (committed_ || sqlite3_get_autocommit(connection_.handle()) != 0) {
        return;
    }
    try {
        connection_.execute("ROLLBACK");
    } catch (const StoreError&) {
        // Closing the connection rolls back as well.
    }
}

void WriteTransaction::commit() {
    connection_.execute("COMMIT");
    committed_ = true;
}

}  // namespace merkbox::store
