#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "store/database_key.h"
#include "store/record_set.h"
#include "store/store_error.h"

namespace merkbox::testing {

using store::FieldValue;

// One record of Haupt, as the tests plant and read it.
struct Entry {
    FieldValue name;
    FieldValue account;
    FieldValue pin;
    bool operator==(const Entry&) const = default;
};

void PrintTo(const Entry& entry, std::ostream* out);

// The key every test store is made with: the program's default database password.
store::DatabaseKey testKey();

// Writes a store file directly, without the program's start-up.
void writeStore(const std::filesystem::path& file, const std::vector<Entry>& entries,
                const FieldValue& password = std::string("#"),
                const store::DatabaseKey& key = testKey());

// Reads a store file on a connection of its own, in table order.
std::vector<Entry> readEntries(const std::filesystem::path& file,
                               const store::DatabaseKey& key = testKey());
FieldValue readPassword(const std::filesystem::path& file,
                        const store::DatabaseKey& key = testKey());

// Runs SQL on a connection of its own, as another program would.
void executeSql(const std::filesystem::path& file, std::string_view sql,
                const store::DatabaseKey& key = testKey());

std::string fileBytes(const std::filesystem::path& file);
void writeBytes(const std::filesystem::path& file, const std::string& bytes);

// The names of the files in a folder, sorted.
std::vector<std::string> filesIn(const std::filesystem::path& folder);

// Runs the action and returns the cause of the StoreError it throws; fails the test if it
// throws nothing.
template <typename Action>
store::StoreErrorCause causeOf(Action&& action) {
    try {
        action();
    } catch (const store::StoreError& error) {
        return error.cause();
    }
    ADD_FAILURE() << "expected a StoreError";
    return store::StoreErrorCause::Database;
}

}  // namespace merkbox::testing
