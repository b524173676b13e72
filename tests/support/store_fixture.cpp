/*
 * Builds, reads and tampers with store files outside the program, so tests can set up and inspect
 * exactly what lies on disk. Every helper that takes a path opens its own store::Connection with
 * the given key, by default the cheap test key, and drops it before returning. writeStoreIn is the
 * one writer behind the three store formats, and readEntries undoes its sealing with the same
 * entry ids and field numbers. The helpers at the end give a sorted, comparable picture of a
 * folder.
 */
#include "support/store_fixture.h"

#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>

#include "store/backups.h"
#include "store/connection.h"
#include "store/encoding.h"
#include "store/entry_origin.h"
#include "store/list_mac.h"
#include "store/private_file.h"
#include "store/schema.h"
#include "store/verifier.h"

namespace merkbox::testing {

namespace {

// FieldValue tests as false when it holds no value; quoting the text lets a failure message tell
// an empty string from null.
void printValue(const FieldValue& value, std::ostream* out) {
    if (value) {
        *out << '"' << *value << '"';
    } else {
        *out << "null";
    }
}

}  // namespace

// gtest finds this by argument lookup in Entry's namespace and prints an entry as, for example,
// {"Bank", "DE00 1234", null}.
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
    return store::DatabaseKey(kTestDatabasePassword, kTestDerivationRounds);
}

store::DatabaseKey programKey() {
    return store::DatabaseKey(kTestDatabasePassword);
}

// Returned on the heap so a test can move it into the program, as UnlockedWindowTest::startWith
// does with restart.
std::unique_ptr<store::Engine> testEngine() {
    return std::make_unique<store::Engine>(testKey());
}

// The program reads and migrates this format but no longer writes it.
std::string sealInFirstFormat(const store::DataKey& key, const std::string& text, int field) {
    // The associated data names only the field number, so unlike DataKey::seal, which also takes
    // the entry id, this seal is not tied to its entry.
    const std::string binding = "merkbox-s1 field " + std::to_string(field);
    // The layout is nonce, then ciphertext and tag: for the four-byte pin "4711" that is 24 + 4 +
    // 16 = 44 bytes.
    std::vector<unsigned char> sealed(crypto_aead_xchacha20poly1305_ietf_NPUBBYTES + text.size() +
                                      crypto_aead_xchacha20poly1305_ietf_ABYTES);
    randombytes_buf(sealed.data(), crypto_aead_xchacha20poly1305_ietf_NPUBBYTES);
    unsigned long long size = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(
        sealed.data() + crypto_aead_xchacha20poly1305_ietf_NPUBBYTES, &size,
        reinterpret_cast<const unsigned char*>(text.data()), text.size(),
        reinterpret_cast<const unsigned char*>(binding.data()), binding.size(), nullptr,
        sealed.data(), key.bytes());
    return "merkbox-s1$" + store::toBase64(sealed.data(), sealed.size());
}

// The same for the verifier: tagged with the first format, which the header it authenticates
// holds; the program opens it and wraps the key anew in today's format.
std::string wrapInFirstFormat(const store::DataKey& key, std::string_view password,
                              store::KdfCost cost) {
    unsigned char salt[crypto_pwhash_SALTBYTES];
    randombytes_buf(salt, sizeof salt);
    unsigned char nonce[crypto_aead_xchacha20poly1305_ietf_NPUBBYTES];
    randombytes_buf(nonce, sizeof nonce);
    // The password is hashed after store::trimBlanks, so whatever that strips makes no difference
    // to the derived key.
    const std::string_view trimmed = store::trimBlanks(password);
    unsigned char wrappingKey[store::kDataKeyBytes];
    if (crypto_pwhash(wrappingKey, sizeof wrappingKey, trimmed.data(), trimmed.size(), salt,
                      cost.passes, cost.memoryBytes, crypto_pwhash_ALG_ARGON2ID13) != 0) {
        ADD_FAILURE() << "no memory for the key derivation";
    }
    // The header carries the cost and the salt and is also the associated data of the wrapping, so
    // altering any of them in the stored text makes unwrapping fail.
    const std::string header = "merkbox-v1$" + std::to_string(cost.passes) + "$" +
                               std::to_string(cost.memoryBytes) + "$" +
                               store::toBase64(salt, sizeof salt);
    unsigned char wrapped[store::kDataKeyBytes + crypto_aead_xchacha20poly1305_ietf_ABYTES];
    unsigned long long size = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(
        wrapped, &size, key.bytes(), store::kDataKeyBytes,
        reinterpret_cast<const unsigned char*>(header.data()), header.size(), nullptr, nonce,
        wrappingKey);
    // The wrapping key lives on the stack and is wiped as soon as the data key is wrapped.
    sodium_memzero(wrappingKey, sizeof wrappingKey);
    return header + "$" + store::toBase64(nonce, sizeof nonce) + "$" +
           store::toBase64(wrapped, sizeof wrapped);
}

std::string unlockWithNewKey(store::Vault& vault, std::string_view password) {
    store::DataKey key = store::DataKey::random();
    // The verifier must be made before the key is moved into the vault on the next line.
    std::string verifier = store::wrapDataKey(key, password, kTestCost);
    vault.adopt(std::move(key), verifier);
    return verifier;
}

// These initializers use engine, which the header declares first and so is built first; database
// and source must stay declared after it.
UnlockedEntries::UnlockedEntries()
    : database(engine.OpenDatabase(std::string(store::kStoreFileName))),
      source(engine, std::string(store::kStoreFileName), std::string(store::kEntriesTable)) {
    // A store whose password field is null hands unlock an empty string.
    if (!engine.vault().unlock(readPassword(store::kStoreFileName).value_or(""), kMasterPassword)) {
        ADD_FAILURE() << "the master password does not open the store";
    }
    // Refreshed after the unlock, so the record source reads the entries with the vault already
    // open.
    source.Refresh();
}

namespace {

// Today seals with entry id and field, gives identities and stores the verifier with the list MAC;
// BeforeIdentities skips only the identities; First seals to the field alone and stores the bare
// verifier.
enum class StoreFormat { Today, BeforeIdentities, First };

void writeStoreIn(StoreFormat format, const std::filesystem::path& file,
                  const std::vector<Entry>& entries, const FieldValue& password,
                  const store::DatabaseKey& key) {
    std::optional<store::DataKey> dataKey;
    std::string verifier;
    // With "#" or no value there is no data key: secrets stay plain and the password field is
    // stored exactly as passed.
    if (password && *password != "#") {
        dataKey = store::DataKey::random();
        verifier = format != StoreFormat::First ? store::wrapDataKey(*dataKey, *password, kTestCost)
                                                : wrapInFirstFormat(*dataKey, *password, kTestCost);
    }
    auto secret = [&](const FieldValue& value, std::int64_t id, int field) -> FieldValue {
        if (!value || !dataKey) {
            return value;
        }
        return format != StoreFormat::First ? dataKey->seal(*value, id, field)
                                            : sealInFirstFormat(*dataKey, *value, field);
    };
    store::createPrivateFile(file);
    store::Connection connection(file, key);
    store::initialiseFreshStore(connection);
    // One transaction for all inserts and the password update, so they are committed together.
    connection.execute("BEGIN");
    store::Statement insert =
        connection.prepare("INSERT INTO Haupt (id, name, account, pin) VALUES (?1, ?2, ?3, ?4)");
    // Keys run 1, 2, 3 in entry order; readEntries unseals with the rowid, so the id sealed here
    // must be the one inserted.
    std::int64_t id = 0;
    for (const auto& entry : entries) {
        ++id;
        // The name is never sealed, which is why readNames can read it without the master
        // password.
        insert.bind(1, id).bind(2, entry.name);
        // Field 1 is the account and 2 the pin, the same numbers readEntries passes to unseal.
        insert.bind(3, secret(entry.account, id, 1)).bind(4, secret(entry.pin, id, 2));
        insert.step();
        insert.reset();
    }
    FieldValue stored = password;
    // Identities are given after all rows exist and before listMacOf reads the connection, so the
    // MAC is taken from the rows as they will be committed.
    if (dataKey && format == StoreFormat::Today) {
        store::giveIdentities(connection, *dataKey);
    }
    if (dataKey) {
        stored = format != StoreFormat::First
                     ? store::passwordRecordText(verifier, store::listMacOf(connection, *dataKey))
                     : verifier;
    }
    store::Statement update = connection.prepare("UPDATE kennwort SET passwort = ?1");
    update.bind(1, stored);
    update.step();
    connection.execute("COMMIT");
}

}  // namespace

void writeStore(const std::filesystem::path& file, const std::vector<Entry>& entries,
                const FieldValue& password, const store::DatabaseKey& key) {
    writeStoreIn(StoreFormat::Today, file, entries, password, key);
}

void writeStoreBeforeIdentities(const std::filesystem::path& file,
                                const std::vector<Entry>& entries) {
    writeStoreIn(StoreFormat::BeforeIdentities, file, entries, std::string(kMasterPassword),
                 testKey());
}

void writeFirstFormatStore(const std::filesystem::path& file, const std::vector<Entry>& entries) {
    writeStoreIn(StoreFormat::First, file, entries, std::string(kMasterPassword), testKey());
}

std::vector<Entry> readEntries(const std::filesystem::path& file, std::string_view masterPassword,
                               const store::DatabaseKey& key) {
    store::Vault vault;
    // A password field that is not a verifier leaves the vault locked, and then account and pin
    // come back exactly as stored.
    FieldValue password = readPassword(file, key);
    if (password && store::Vault::isVerifier(*password) &&
        !vault.unlock(*password, masterPassword)) {
        // After a failed unlock the read still goes on, with the vault locked.
        ADD_FAILURE() << "the master password does not open the store";
    }
    store::Connection connection(file, key);
    store::Statement select =
        connection.prepare("SELECT rowid, name, account, pin FROM Haupt ORDER BY rowid");
    // Field 0 is the name in column 1; column 0 is the rowid that the secrets were sealed with.
    auto value = [&](int field) -> FieldValue {
        const int column = field + 1;
        if (select.columnIsNull(column)) {
            return std::nullopt;
        }
        if (field > 0 && vault.unlocked()) {
            return vault.key().unseal(select.columnText(column), select.columnInt64(0), field);
        }
        return select.columnText(column);
    };
    std::vector<Entry> entries;
    while (select.step()) {
        entries.push_back(Entry{value(0), value(1), value(2)});
    }
    return entries;
}

std::vector<FieldValue> readNames(const std::filesystem::path& file,
                                  const store::DatabaseKey& key) {
    store::Connection connection(file, key);
    store::Statement select = connection.prepare("SELECT name FROM Haupt ORDER BY rowid");
    std::vector<FieldValue> names;
    while (select.step()) {
        // No vault here: names are stored plain, so any holder of the database key can read them.
        names.push_back(select.columnIsNull(0) ? FieldValue() : select.columnText(0));
    }
    return names;
}

bool passwordOpens(const std::filesystem::path& file, std::string_view masterPassword) {
    FieldValue password = readPassword(file);
    return password && store::Vault::opens(*password, masterPassword);
}

FieldValue readPassword(const std::filesystem::path& file, const store::DatabaseKey& key) {
    store::Connection connection(file, key);
    store::Statement select = connection.prepare("SELECT passwort FROM kennwort ORDER BY rowid");
    // Only the first row by rowid counts; a missing row and a NULL both give no value.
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
    // The 20th character lies in a sealed value's nonce, past its tag "merkbox-s2$".
    const std::string value = store::quoteIdentifier(column);
    store::Connection connection(file, key);
    store::Statement update = connection.prepare(
        "UPDATE Haupt SET " + value + " = substr(" + value + ", 1, 19) || CASE substr(" + value +
        ", 20, 1) WHEN 'A' THEN 'B' ELSE 'A' END || substr(" + value + ", 21) WHERE name = ?1");
    update.bind(1, name);
    update.step();
    // changes() counts the rows the WHERE matched; zero means no entry has that name.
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
    // Reads the whole file as binary; a file that cannot be opened gives an empty string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::vector<std::string> filesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(folder)) {
        const std::string name = item.path().filename().string();
        // Anything other than the backup folder, including a plain file with its name, is listed
        // as it is.
        if (name != store::kBackupFolderName || !item.is_directory()) {
            names.push_back(name);
            continue;
        }
        // The generations belong there; anything else is as stray as beside the store.
        for (const auto& kept : std::filesystem::directory_iterator(item.path())) {
            const std::string file = kept.path().filename().string();
            // Inside the backup folder only regular files with a generation name are left out;
            // everything else is listed as "folder/name".
            if (!store::parseGenerationName(file) || !kept.is_regular_file()) {
                names.push_back(name + "/" + file);
            }
        }
    }
    // Sorted because directory iteration has no fixed order, so tests can compare lists directly.
    std::sort(names.begin(), names.end());
    return names;
}

std::map<std::string, std::string> folderContents(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> contents;
    // The recursive iterator does not descend into linked folders by default, so a link to a
    // folder is recorded only as a link.
    for (const auto& item : fs::recursive_directory_iterator(folder)) {
        const fs::path& path = item.path();
        const std::string name = path.lexically_relative(folder).string();
        // symlink_status looks at the entry itself, not at what a link points to.
        const fs::file_status status = fs::symlink_status(path);
        char permissions[8];
        // Four octal digits of the permission bits, for example "0600"; the buffer holds them and
        // the terminator.
        std::snprintf(permissions, sizeof permissions, "%04o",
                      static_cast<unsigned>(status.permissions()) & 07777U);
        if (fs::is_symlink(status)) {
            contents[name] = "link to " + fs::read_symlink(path).string();
        } else if (fs::is_directory(status)) {
            contents[name] = std::string("folder ") + permissions;
        } else if (fs::is_regular_file(status)) {
            contents[name] = std::string("file ") + permissions + ": " + fileBytes(path);
        } else {
            // A pipe or a device is not read: that could wait for ever.
            contents[name] = std::string("special file ") + permissions;
        }
    }
    return contents;
}

}  // namespace merkbox::testing
