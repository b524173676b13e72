#include "store/list_mac.h"

#include <sodium.h>
#include <sqlite3.h>

#include <cstdint>

#include "password_record.h"
#include "secret/secret_memory.h"
#include "store/entry_origin.h"
#include "store/secret_bytes.h"

namespace merkbox::store {

namespace {

constexpr std::string_view kDomain = "merkbox-list-v1";
// A store with identities: the same list, then every identity, ancestry and deletion record and
// the sealed history key, so that nobody can make a merge take a deletion or a version that this
// program did not write.
constexpr std::string_view kDomainWithOrigins = "merkbox-list-v2";
constexpr char kSubkeyContext[crypto_kdf_CONTEXTBYTES + 1] = "mbx-list";
constexpr std::uint64_t kSubkeyId = 1;
constexpr std::size_t kMacBytes = 32;

// Keyed BLAKE2b over an unambiguous encoding: numbers as 8 bytes, little-endian; a value's type
// before it, and a text's length before its bytes.
class Mac {
  public:
    explicit Mac(const DataKey& key) : subkey_(crypto_generichash_KEYBYTES) {
        crypto_kdf_derive_from_key(subkey_.data(), subkey_.size(), kSubkeyId, kSubkeyContext,
                                   key.bytes());
        crypto_generichash_init(&state_, subkey_.data(), subkey_.size(), kMacBytes);
    }
    Mac(const Mac&) = delete;
    Mac& operator=(const Mac&) = delete;
    ~Mac() { secret::wipeBytes(&state_, sizeof state_); }

    void add(std::string_view bytes) {
        crypto_generichash_update(&state_, reinterpret_cast<const unsigned char*>(bytes.data()),
                                  bytes.size());
    }
    void add(std::uint64_t number) {
        unsigned char bytes[8];
        for (unsigned char& byte : bytes) {
            byte = static_cast<unsigned char>(number & 0xff);
            number >>= 8;
        }
        crypto_generichash_update(&state_, bytes, sizeof bytes);
    }
    void addTag(unsigned char tag) { crypto_generichash_update(&state_, &tag, 1); }

    std::string finish() {
        unsigned char mac[kMacBytes];
        crypto_generichash_final(&state_, mac, sizeof mac);
        return std::string(reinterpret_cast<const char*>(mac), sizeof mac);
    }

  private:
    SecretBytes subkey_;
    crypto_generichash_state state_{};
};

// The name's type: none, text, or any other bytes someone put there.
constexpr unsigned char kNoName = 0;
constexpr unsigned char kTextName = 1;
constexpr unsigned char kOtherName = 2;

}  // namespace

namespace {

// Each row's columns in order, every one as tagged text or none.
void addRows(Mac& mac, const Connection& connection, std::string_view sql) {
    Statement select = connection.prepare(sql);
    while (select.step()) {
        mac.addTag(kTextName);
        for (int column = 0; column < select.columnCount(); ++column) {
            if (select.columnType(column) == SQLITE_NULL) {
                mac.addTag(kNoName);
                continue;
            }
            const std::string value = select.columnBytes(column);
            mac.addTag(select.columnType(column) == SQLITE_TEXT ? kTextName : kOtherName);
            mac.add(static_cast<std::uint64_t>(value.size()));
            mac.add(value);
        }
    }
    mac.addTag(kNoName);
}

}  // namespace

std::string listMacOf(const Connection& connection, const DataKey& key) {
    Mac mac(key);
    const bool origins = holdsOrigins(connection);
    mac.add(origins ? kDomainWithOrigins : kDomain);
    Statement select = connection.prepare("SELECT rowid, name FROM Haupt ORDER BY rowid");
    while (select.step()) {
        mac.add(static_cast<std::uint64_t>(select.columnInt64(0)));
        const int type = select.columnType(1);
        if (type == SQLITE_NULL) {
            mac.addTag(kNoName);
            continue;
        }
        const std::string name = select.columnBytes(1);
        mac.addTag(type == SQLITE_TEXT ? kTextName : kOtherName);
        mac.add(static_cast<std::uint64_t>(name.size()));
        mac.add(name);
    }
    if (origins) {
        addRows(mac, connection,
                "SELECT entry, identity, ancestry FROM entry_origin ORDER BY entry");
        addRows(mac, connection, "SELECT id, identity, ancestry FROM deleted_entry ORDER BY id");
        addRows(mac, connection, "SELECT id, sealed FROM history_key ORDER BY id");
    }
    return mac.finish();
}

ListMacCheck checkListMac(const Connection& connection, const DataKey& key) {
    ListMacCheck check;
    check.file = connection.file();
    const ReadTogether together(connection);
    const PasswordRecord record = parsePasswordRecord(readPasswordRecord(connection).text);
    if (!record.listMac) {
        // Today's verifier is only ever written with a MAC beside it: without one, the MAC was
        // taken off, and the list may have been changed with it.
        check.result = isFirstFormatVerifier(record.verifier) ? ListMacCheck::Result::Missing
                                                              : ListMacCheck::Result::Changed;
        return check;
    }
    const std::string mac = listMacOf(connection, key);
    check.result = sodium_memcmp(mac.data(), record.listMac->data(), mac.size()) == 0
                       ? ListMacCheck::Result::Matches
                       : ListMacCheck::Result::Changed;
    return check;
}

ListMacCheck checkListMac(const Connection& connection, const Vault& vault) {
    return checkListMac(connection, vault.key());
}

}  // namespace merkbox::store
