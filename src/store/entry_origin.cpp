#include "store/entry_origin.h"

#include <sodium.h>

#include <algorithm>
#include <utility>

#include "secret/secret_memory.h"
#include "store/schema.h"
#include "store/store_error.h"

namespace merkbox::store {

namespace {

constexpr char kHistoryContext[crypto_kdf_CONTEXTBYTES + 1] = "mbx-hist";
constexpr std::uint64_t kHistorySubkeyId = 1;
constexpr std::size_t kHistoryKeyBytes = 32;
constexpr std::size_t kDigestBytes = 16;
constexpr std::size_t kIdentityBytes = 16;
constexpr std::string_view kDigestDomain = "merkbox-version-v1";
// The history key's seal is bound to no entry (keys start at 1) and to a field no entry has.
constexpr std::int64_t kHistoryKeyEntry = 0;
constexpr int kHistoryKeyField = 3;

std::string hexOf(const unsigned char* bytes, std::size_t size) {
    std::string hex(size * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), bytes, size);
    hex.pop_back();
    return hex;
}

bool isDigest(std::string_view text) {
    return text.size() == kDigestBytes * 2 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

void addField(crypto_generichash_state& state, const FieldValue& value) {
    const unsigned char present = value ? 1 : 0;
    crypto_generichash_update(&state, &present, 1);
    if (!value) {
        return;
    }
    std::uint64_t size = value->size();
    unsigned char length[8];
    for (unsigned char& byte : length) {
        byte = static_cast<unsigned char>(size & 0xff);
        size >>= 8;
    }
    crypto_generichash_update(&state, length, sizeof length);
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(value->data()),
                              value->size());
}

}  // namespace

HistoryKey HistoryKey::derivedFrom(const DataKey& key) {
    SecretBytes bytes(kHistoryKeyBytes);
    crypto_kdf_derive_from_key(bytes.data(), bytes.size(), kHistorySubkeyId, kHistoryContext,
                               key.bytes());
    return HistoryKey(std::move(bytes));
}

std::string HistoryKey::digestOf(const PlainEntry& entry) const {
    crypto_generichash_state state{};
    crypto_generichash_init(&state, bytes_.data(), bytes_.size(), kDigestBytes);
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(kDigestDomain.data()),
                              kDigestDomain.size());
    addField(state, entry.name);
    addField(state, entry.account);
    addField(state, entry.pin);
    unsigned char digest[kDigestBytes];
    crypto_generichash_final(&state, digest, sizeof digest);
    secret::wipeBytes(&state, sizeof state);
    return hexOf(digest, sizeof digest);
}

bool HistoryKey::operator==(const HistoryKey& other) const {
    return bytes_.size() == other.bytes_.size() &&
           sodium_memcmp(bytes_.data(), other.bytes_.data(), bytes_.size()) == 0;
}

std::string HistoryKey::sealedWith(const DataKey& key) const {
    const secret::WipedText hex(hexOf(bytes_.data(), bytes_.size()));
    return key.seal(hex.str(), kHistoryKeyEntry, kHistoryKeyField);
}

HistoryKey HistoryKey::unsealedWith(const DataKey& key, std::string_view sealed) {
    const secret::WipedText hex(key.unseal(sealed, kHistoryKeyEntry, kHistoryKeyField));
    SecretBytes bytes(kHistoryKeyBytes);
    std::size_t size = 0;
    if (sodium_hex2bin(bytes.data(), bytes.size(), hex.str().data(), hex.str().size(), nullptr,
                       &size, nullptr) != 0 ||
        size != kHistoryKeyBytes) {
        throw StoreError(StoreErrorCause::SealBroken, "", "history key damaged");
    }
    return HistoryKey(std::move(bytes));
}

bool holdsOrigins(const Connection& connection) {
    return connection.queryInt64(
               "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = "
               "'entry_origin'") != 0;
}

std::optional<HistoryKey> readHistoryKey(const Connection& connection, const DataKey& key) {
    if (!holdsOrigins(connection)) {
        return std::nullopt;
    }
    Statement select = connection.prepare("SELECT sealed FROM history_key ORDER BY id LIMIT 1");
    if (!select.step()) {
        return std::nullopt;
    }
    return HistoryKey::unsealedWith(key, select.columnText(0));
}

std::string newIdentity() {
    startSodium();
    unsigned char bytes[kIdentityBytes];
    randombytes_buf(bytes, sizeof bytes);
    return hexOf(bytes, sizeof bytes);
}

Ancestry parseAncestry(std::string_view text) {
    Ancestry ancestry;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find(' '), text.size());
        const std::string_view digest = text.substr(0, end);
        if (!isDigest(digest)) {
            return {};
        }
        ancestry.emplace_back(digest);
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return ancestry;
}

std::string ancestryText(const Ancestry& ancestry) {
    std::string text;
    for (const std::string& digest : ancestry) {
        text += text.empty() ? digest : " " + digest;
    }
    return text;
}

Ancestry descendant(const std::string& version, const Ancestry& from) {
    Ancestry ancestry{version};
    for (const std::string& digest : from) {
        if (ancestry.size() == kAncestryLength) {
            break;
        }
        ancestry.push_back(digest);
    }
    return ancestry;
}

PlainEntry readStoredEntry(const Connection& connection, const DataKey& key, std::int64_t entry,
                           bool* complete) {
    Statement select = connection.prepare("SELECT name, account, pin FROM Haupt WHERE rowid = ?1");
    select.bind(1, entry);
    PlainEntry plain;
    if (!select.step()) {
        throw StoreError(StoreErrorCause::NoSuchRecord, connection.file(), "read an entry");
    }
    auto value = [&](int column) -> FieldValue {
        if (select.columnIsNull(column)) {
            return std::nullopt;
        }
        std::string stored = select.columnBytes(column);
        if (column == 0) {
            return stored;
        }
        try {
            return key.unseal(stored, entry, column);
        } catch (const StoreError& error) {
            if (error.cause() != StoreErrorCause::SealBroken) {
                throw;
            }
            if (complete != nullptr) {
                *complete = false;
            }
            return "sealed " + stored;
        }
    };
    plain.name = value(0);
    plain.account = value(1);
    plain.pin = value(2);
    return plain;
}

namespace {

std::optional<Origin> readOrigin(const Connection& connection, std::int64_t entry) {
    Statement select =
        connection.prepare("SELECT identity, ancestry FROM entry_origin WHERE entry = ?1");
    select.bind(1, entry);
    if (!select.step()) {
        return std::nullopt;
    }
    return Origin{select.columnText(0), parseAncestry(select.columnText(1))};
}

void writeOrigin(const Connection& connection, std::int64_t entry, const Origin& origin) {
    Statement insert = connection.prepare(
        "INSERT OR REPLACE INTO entry_origin (entry, identity, ancestry) VALUES (?1, ?2, ?3)");
    const std::string ancestry = ancestryText(origin.ancestry);
    insert.bind(1, entry)
        .bind(2, std::string_view(origin.identity))
        .bind(3, std::string_view(ancestry));
    insert.step();
}

std::string versionOf(const Connection& connection, const HistoryKey& history, const DataKey& key,
                      std::int64_t entry) {
    PlainEntry plain = readStoredEntry(connection, key, entry);
    std::string digest = history.digestOf(plain);
    for (FieldValue* value : {&plain.account, &plain.pin}) {
        if (*value) {
            secret::wipe(**value);
        }
    }
    return digest;
}

}  // namespace

void recordVersion(const Connection& connection, const DataKey& key, std::int64_t entry) {
    const std::optional<HistoryKey> history = readHistoryKey(connection, key);
    if (!history) {
        return;
    }
    const std::string version = versionOf(connection, *history, key, entry);
    std::optional<Origin> origin = readOrigin(connection, entry);
    if (!origin) {
        writeOrigin(connection, entry, Origin{newIdentity(), {version}});
        return;
    }
    if (!origin->ancestry.empty() && origin->ancestry.front() == version) {
        return;
    }
    origin->ancestry = descendant(version, origin->ancestry);
    writeOrigin(connection, entry, *origin);
}

void recordDeletion(const Connection& connection, std::int64_t entry) {
    if (!holdsOrigins(connection)) {
        return;
    }
    const std::optional<Origin> origin = readOrigin(connection, entry);
    if (!origin) {
        return;
    }
    Statement insert =
        connection.prepare("INSERT INTO deleted_entry (identity, ancestry) VALUES (?1, ?2)");
    const std::string ancestry = ancestryText(origin->ancestry);
    insert.bind(1, std::string_view(origin->identity)).bind(2, std::string_view(ancestry));
    insert.step();
    Statement remove = connection.prepare("DELETE FROM entry_origin WHERE entry = ?1");
    remove.bind(1, entry);
    remove.step();
}

bool originsComplete(const Connection& connection) {
    return holdsOrigins(connection) &&
           connection.queryInt64("SELECT count(*) FROM history_key") == 1 &&
           connection.queryInt64(
               "SELECT EXISTS (SELECT 1 FROM Haupt WHERE rowid NOT IN "
               "(SELECT entry FROM entry_origin))") == 0 &&
           connection.queryInt64(
               "SELECT EXISTS (SELECT 1 FROM entry_origin WHERE entry NOT IN "
               "(SELECT rowid FROM Haupt))") == 0;
}

void giveIdentities(const Connection& connection, const DataKey& key) {
    if (!holdsOrigins(connection)) {
        connection.execute(kCreateOrigins);
        connection.execute(kCreateDeletions);
        connection.execute(kCreateHistoryKey);
    }
    if (connection.queryInt64("SELECT count(*) FROM history_key") == 0) {
        Statement insert = connection.prepare("INSERT INTO history_key (sealed) VALUES (?1)");
        const std::string sealed = HistoryKey::derivedFrom(key).sealedWith(key);
        insert.bind(1, std::string_view(sealed));
        insert.step();
    }
    connection.execute("DELETE FROM entry_origin WHERE entry NOT IN (SELECT rowid FROM Haupt)");
    std::vector<std::int64_t> without;
    Statement select = connection.prepare(
        "SELECT rowid FROM Haupt WHERE rowid NOT IN (SELECT entry FROM entry_origin) ORDER BY "
        "rowid");
    while (select.step()) {
        without.push_back(select.columnInt64(0));
    }
    select.reset();
    for (std::int64_t entry : without) {
        recordVersion(connection, key, entry);
    }
}

void resealHistoryKey(const Connection& connection, const DataKey& from, const DataKey& to) {
    const std::optional<HistoryKey> history = readHistoryKey(connection, from);
    if (!history) {
        return;
    }
    Statement update = connection.prepare("UPDATE history_key SET sealed = ?1");
    const std::string sealed = history->sealedWith(to);
    update.bind(1, std::string_view(sealed));
    update.step();
}

}  // namespace merkbox::store
