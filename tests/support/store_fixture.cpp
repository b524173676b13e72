#include "support/store_fixture.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "store/connection.h"
#include "store/private_file.h"
#include "store/schema.h"

namespace merkbox::testing {

namespace {

void printValue(const FieldValue& value, std::ostream* out) {
    if (value) {
        *out << '"' << *value << '"';
    } else {
        *out << "null";
    }
}

}  // namespace

void PrintTo(const Entry& entry, std::ostream* out) {
    *out << '{';
    printValue(entry.name, out);
    *out << ", ";
    printValue(entry.account, out);
    *out << ", ";
    printValue(entry.pin, out);
    *out << '}';
}

store::DatabaseKey testKey() {
    return store::DatabaseKey("ruth5071");
}

void writeStore(const std::filesystem::path& file, const std::vector<Entry>& entries,
                const FieldValue& password, const store::DatabaseKey& key) {
    store::Vault vault;
    FieldValue stored = password;
    if (password && *password != "#") {
        stored = vault.create(*password, kTestCost);
    }
    auto secret = [&](const FieldValue& value, int field) -> FieldValue {
        if (!value || !vault.unlocked()) {
            return value;
        }
        return vault.seal(*value, field);
    };
    store::createPrivateFile(file);
    store::Connection connection(file, key);
    store::initialiseFreshStore(connection);
    connection.execute("BEGIN");
    store::Statement insert =
        connection.prepare("INSERT INTO Haupt (name, account, pin) VALUES (?1, ?2, ?3)");
    for (const auto& entry : entries) {
        insert.bind(1, entry.name).bind(2, secret(entry.account, 1)).bind(3, secret(entry.pin, 2));
        insert.step();
        insert.reset();
    }
    store::Statement update = connection.prepare("UPDATE kennwort SET passwort = ?1");
    update.bind(1, stored);
    update.step();
    connection.execute("COMMIT");
}

std::vector<Entry> readEntries(const std::filesystem::path& file, std::string_view masterPassword,
                               const store::DatabaseKey& key) {
    store::Vault vault;
    FieldValue password = readPassword(file, key);
    if (password && store::Vault::isVerifier(*password) &&
        !vault.unlock(*password, masterPassword)) {
        ADD_FAILURE() << "the master password does not open the store";
    }
    store::Connection connection(file, key);
    store::Statement select =
        connection.prepare("SELECT name, account, pin FROM Haupt ORDER BY rowid");
    auto value = [&](int column) -> FieldValue {
        if (select.columnIsNull(column)) {
            return std::nullopt;
        }
        if (column > 0 && vault.unlocked()) {
            return vault.unseal(select.columnText(column), column);
        }
        return select.columnText(column);
    };
    std::vector<Entry> entries;
    while (select.step()) {
        entries.push_back(Entry{value(0), value(1), value(2)});
    }
    return entries;
}

bool passwordOpens(const std::filesystem::path& file, std::string_view masterPassword) {
    FieldValue password = readPassword(file);
    return password && store::Vault::opens(*password, masterPassword);
}

FieldValue readPassword(const std::filesystem::path& file, const store::DatabaseKey& key) {
    store::Connection connection(file, key);
    store::Statement select = connection.prepare("SELECT passwort FROM kennwort ORDER BY rowid");
    if (!select.step() || select.columnIsNull(0)) {
        return std::nullopt;
    }
    return select.columnText(0);
}

void writePassword(const std::filesystem::path& file, const FieldValue& stored,
                   const store::DatabaseKey& key) {
    store::Connection connection(file, key);
    store::Statement update = connection.prepare("UPDATE kennwort SET passwort = ?1");
    update.bind(1, stored);
    update.step();
}

void alterStoredValue(const std::filesystem::path& file, std::string_view column,
                      std::string_view name, const store::DatabaseKey& key) {
    // The 20th character lies in a sealed value's nonce, past its tag "merkbox-s1$".
    const std::string value = store::quoteIdentifier(column);
    store::Connection connection(file, key);
    store::Statement update = connection.prepare(
        "UPDATE Haupt SET " + value + " = substr(" + value + ", 1, 19) || CASE substr(" + value +
        ", 20, 1) WHEN 'A' THEN 'B' ELSE 'A' END || substr(" + value + ", 21) WHERE name = ?1");
    update.bind(1, name);
    update.step();
    if (connection.changes() == 0) {
        ADD_FAILURE() << "no entry named " << name;
    }
}

void executeSql(const std::filesystem::path& file, std::string_view sql,
                const store::DatabaseKey& key) {
    store::Connection connection(file, key);
    connection.execute(sql);
}

void editSchema(const std::filesystem::path& file, std::string_view sql,
                const store::DatabaseKey& key) {
    store::Connection connection(file, key);
    connection.execute("PRAGMA writable_schema = 1");
    connection.execute(sql);
}

std::string fileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::vector<std::string> filesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(folder)) {
        names.push_back(item.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace merkbox::testing
