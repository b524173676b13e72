#include "store/same_content.h"

#include "store/schema.h"
#include "store/store_error.h"

namespace merkbox::store {

namespace {

// Walks both tables in key order side by side, so memory stays flat for any store size.
bool sameRecords(const Connection& one, const Connection& other, const std::string& table) {
    const std::string sql = "SELECT rowid, * FROM " + quoteIdentifier(table) + " ORDER BY rowid";
    Statement left = one.prepare(sql);
    Statement right = other.prepare(sql);
    while (true) {
        bool leftRow = left.step();
        bool rightRow = right.step();
        if (leftRow != rightRow || left.columnCount() != right.columnCount()) {
            return false;
        }
        if (!leftRow) {
            return true;
        }
        for (int column = 0; column < left.columnCount(); ++column) {
            if (left.columnType(column) != right.columnType(column) ||
                left.columnBytes(column) != right.columnBytes(column)) {
                return false;
            }
        }
    }
}

}  // namespace

std::optional<std::string> contentDifference(const Connection& one, const Connection& other) {
    // The whole schema, since an export copies only the rows typed "table".
    const auto schema = readSchema(one);
    if (readSchema(other) != schema) {
        return "schemas differ";
    }
    for (const auto& row : schema) {
        if (row.type == "table" && !sameRecords(one, other, row.name)) {
            return "records of " + row.name + " differ";
        }
    }
    return std::nullopt;
}

void verifyCopyOf(const Connection& store, const std::filesystem::path& copy,
                  const DatabaseKey& key) {
    // Whatever is wrong with the copy, it says nothing about the store itself.
    try {
        Connection copied(copy, key);
        checkIntegrity(copied, true);
        if (auto difference = contentDifference(store, copied)) {
            throw StoreError(StoreErrorCause::VerificationFailed, copy, *difference);
        }
    } catch (const StoreError& error) {
        if (error.cause() == StoreErrorCause::VerificationFailed) {
            throw;
        }
        throw StoreError(StoreErrorCause::VerificationFailed, copy, error.what());
    }
}

}  // namespace merkbox::store
