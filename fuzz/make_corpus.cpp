// Writes the seed corpus of the store fuzzer: stores as the program writes them, their plain
// images, scripts that shape stores the program never writes, verifiers, sealed values, and near
// misses of each. Usage: merkbox_fuzz_corpus FOLDER

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_checks.h"
#include "fuzz_input.h"
#include "store/connection.h"
#include "store/data_key.h"
#include "store/engine.h"
#include "store/list_mac.h"
#include "store/private_file.h"
#include "store/schema.h"
#include "store/verifier.h"
#include "store_key.h"
#include "support/page_cipher.h"

namespace merkbox::fuzz {

using merkbox::testing::PageCipher;
using merkbox::testing::setHeaderPageSize;

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kMasterPassword = "Meister";

struct Entry {
    std::string name;
    std::string account;
    std::string pin;
};

const std::vector<Entry> kEntries = {
    {"Bank", "DE02 1203 0000 0000 2020 51", "1234"},
    {"Mail", "ruth@example.org", "Sommer 2024!"},
};

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class CorpusWriter {
  public:
    explicit CorpusWriter(fs::path folder) : folder_(std::move(folder)) {
        fs::create_directories(folder_);
    }
    void write(const std::string& name, const InputWriter& input) const {
        std::ofstream out(folder_ / name, std::ios::binary | std::ios::trunc);
        out << input.bytes();
    }

  private:
    fs::path folder_;
};

// The key that seals the entries of the seeds, and its verifier.
struct SeedKey {
    store::DataKey key = store::DataKey::random();
    std::string verifier = store::wrapDataKey(key, kMasterPassword, kCheapestCost);
};

// A store as the program writes it.
std::string freshStore(const fs::path& scratch) {
    store::Engine engine(databaseKey(), scratch);
    engine.CreateStore("frisch.mdb");
    return readFile(scratch / "frisch.mdb");
}

// A store with entries and a master password, as the program writes it: seals bound to their
// entries, and the list MAC beside the verifier.
std::string sealedStore(const fs::path& scratch, const SeedKey& seed) {
    const fs::path file = scratch / "versiegelt.mdb";
    store::createPrivateFile(file);
    {
        store::Connection connection(file, databaseKey());
        store::initialiseFreshStore(connection);
        store::Statement insert = connection.prepare(
            "INSERT INTO Haupt (id, name, account, pin) VALUES (?1, ?2, ?3, ?4)");
        std::int64_t id = 0;
        for (const auto& entry : kEntries) {
            ++id;
            const std::string account = seed.key.seal(entry.account, id, 1);
            const std::string pin = seed.key.seal(entry.pin, id, 2);
            insert.bind(1, id)
                .bind(2, std::string_view(entry.name))
                .bind(3, std::string_view(account))
                .bind(4, std::string_view(pin));
            insert.step();
            insert.reset();
        }
        const std::string record =
            store::passwordRecordText(seed.verifier, store::listMacOf(connection, seed.key));
        connection.prepare("UPDATE kennwort SET passwort = ?1")
            .bind(1, std::string_view(record))
            .step();
    }
    return readFile(file);
}

InputWriter storeInput(Mode mode, std::uint8_t flags, std::string_view master) {
    InputWriter input;
    input.mode(mode).byte(flags).text(master);
    return input;
}

InputWriter script(std::uint8_t flags, std::string_view master,
                   const std::vector<std::string>& statements) {
    InputWriter input = storeInput(Mode::StoreScript, flags, master);
    for (const auto& statement : statements) {
        input.text(statement);
    }
    return input;
}

std::string quoted(const std::string& text) {
    return "'" + text + "'";
}

void writeStores(const CorpusWriter& corpus, const fs::path& scratch, const SeedKey& seed) {
    const std::string fresh = freshStore(scratch);
    const std::string sealed = sealedStore(scratch, seed);
    corpus.write("store-fresh", storeInput(Mode::StoreFile, 0, "").rest(fresh));
    corpus.write("store-sealed", storeInput(Mode::StoreFile, 0, kMasterPassword).rest(sealed));
    corpus.write(
        "store-with-stale-copy-and-journal",
        storeInput(Mode::StoreFile, folder::kStaleCopy | folder::kLiveJournal, "").rest(fresh));
    corpus.write("store-missing-beside-copy",
                 storeInput(Mode::StoreFile, folder::kNoStore | folder::kStaleCopy, ""));
    corpus.write("store-truncated",
                 storeInput(Mode::StoreFile, 0, "").rest(sealed.substr(0, sealed.size() / 2)));

    const PageCipher cipher(kDatabasePassword, kFuzzKdfRounds);
    const auto freshImage = cipher.decrypt(fresh);
    const auto sealedImage = cipher.decrypt(sealed);
    if (!freshImage || !sealedImage) {
        broken("the page cipher reads what SQLCipher wrote");
    }
    corpus.write("image-fresh",
                 storeInput(Mode::StoreImage, folder::kWrites, "").rest(*freshImage));
    corpus.write("image-sealed",
                 storeInput(Mode::StoreImage, folder::kWrites, kMasterPassword).rest(*sealedImage));
    corpus.write("image-sealed-wrong-master",
                 storeInput(Mode::StoreImage, 0, "meister").rest(*sealedImage));
    std::string damaged = *sealedImage;
    // One cell more on the first entries page than it holds.
    damaged[PageCipher::kPageSize + 4] += 1;
    corpus.write("image-damaged-page",
                 storeInput(Mode::StoreImage, 0, kMasterPassword).rest(damaged));
    // A header that declares 512-byte pages: SQLCipher 4.14 read and wrote past the page buffer
    // when SQLite read page 1 again at that size (a long run's find).
    std::string smallPages = *sealedImage;
    setHeaderPageSize(smallPages, 512);
    corpus.write("image-page-size-512",
                 storeInput(Mode::StoreImage, 0, kMasterPassword).rest(smallPages));
}

void writeScripts(const CorpusWriter& corpus, const SeedKey& seed) {
    // The rows get the keys 1 and 2; the second holds a PIN sealed for its account number.
    const std::string sealedValues =
        quoted(seed.key.seal("1234", 1, 1)) + ", " + quoted(seed.key.seal("geheim", 1, 2));
    corpus.write("script-entries",
                 script(0, "",
                        {"INSERT INTO Haupt (name) VALUES ('Bank')",
                         "INSERT INTO Haupt (name, account, pin) VALUES (NULL, NULL, NULL)"}));
    corpus.write(
        "script-sealed",
        script(folder::kWrites, kMasterPassword,
               {"UPDATE kennwort SET passwort = " + quoted(seed.verifier),
                "INSERT INTO Haupt (name, account, pin) VALUES ('Bank', " + sealedValues + ")",
                "INSERT INTO Haupt (name, account, pin) VALUES ('Vertauscht', " +
                    quoted(seed.key.seal("1234", 2, 2)) + ", 'offen')"}));
    corpus.write("script-values-not-text",
                 script(folder::kWrites, "",
                        {"INSERT INTO Haupt (name, account, pin) VALUES (x'00ff', 42, 2.5)",
                         "UPDATE kennwort SET passwort = x'23'"}));
    corpus.write("script-no-password-record", script(0, "", {"DELETE FROM kennwort"}));
    corpus.write("script-null-password", script(0, "", {"UPDATE kennwort SET passwort = NULL"}));
    corpus.write("script-two-password-records", script(0, kMasterPassword,
                                                       {"INSERT INTO kennwort (passwort) VALUES (" +
                                                        quoted(seed.verifier) + ")"}));
    corpus.write("script-extra-column",
                 script(folder::kWrites, "",
                        {"ALTER TABLE Haupt ADD COLUMN notiz TEXT",
                         "INSERT INTO Haupt (name, notiz) VALUES ('Bank', 'mehr')"}));
    corpus.write(
        "script-text-key",
        script(folder::kBareScript | folder::kWrites, "",
               {"CREATE TABLE Haupt (id TEXT PRIMARY KEY, name TEXT, account TEXT, pin TEXT)",
                "CREATE TABLE kennwort (id INTEGER PRIMARY KEY, passwort TEXT)",
                "INSERT INTO kennwort (passwort) VALUES ('#')",
                "INSERT INTO Haupt VALUES ('eins', 'Bank', NULL, NULL)"}));
    corpus.write(
        "script-without-rowid",
        script(folder::kBareScript | folder::kWrites, "",
               {"CREATE TABLE Haupt (id INTEGER PRIMARY KEY, name, account, pin) WITHOUT ROWID",
                "CREATE TABLE kennwort (id INTEGER PRIMARY KEY, passwort TEXT)",
                "INSERT INTO kennwort (passwort) VALUES ('#')",
                "INSERT INTO Haupt VALUES (1, 'Bank', NULL, NULL)"}));
    corpus.write("script-view",
                 script(folder::kWrites, "",
                        {"DROP TABLE Haupt",
                         "CREATE TABLE daten (id INTEGER PRIMARY KEY, name, account, pin)",
                         "INSERT INTO daten VALUES (3, 'Bank', NULL, NULL)",
                         "CREATE VIEW Haupt AS SELECT id, name, account, pin FROM daten"}));
    corpus.write("script-trigger",
                 script(folder::kWrites, "",
                        {"CREATE TRIGGER leeren AFTER INSERT ON Haupt BEGIN DELETE FROM kennwort; "
                         "END",
                         "CREATE TRIGGER ersetzen AFTER UPDATE ON Haupt BEGIN UPDATE kennwort SET "
                         "passwort = NULL; END"}));
    corpus.write("script-schema-rewritten",
                 script(0, "",
                        {"INSERT INTO Haupt (name, account, pin) VALUES ('Bank', NULL, NULL)",
                         "PRAGMA writable_schema = 1",
                         "UPDATE sqlite_master SET sql = 'CREATE TABLE Haupt (id INT, name TEXT, "
                         "account TEXT, pin TEXT)' WHERE name = 'Haupt'"}));
    // Both crashed Debian's SQLCipher 3.4.1: the first when an entry was added, the second at
    // every start.
    corpus.write("script-sequence-table-renamed",
                 script(folder::kWrites, "",
                        {"PRAGMA writable_schema = 1",
                         "UPDATE sqlite_master SET sql = 'CREATE TABLE renamed(name,seq)' WHERE "
                         "name = 'sqlite_sequence'"}));
    corpus.write("script-password-table-from-select",
                 script(0, "",
                        {"PRAGMA writable_schema = 1",
                         "UPDATE sqlite_master SET sql = 'CREATE TABLE kennwort AS SELECT 1 AS "
                         "passwort' WHERE name = 'kennwort'"}));
    corpus.write("script-largest-key",
                 script(folder::kWrites, "",
                        {"INSERT INTO Haupt (id, name) VALUES (9223372036854775807, 'Ende')",
                         "INSERT INTO Haupt (id, name) VALUES (-5, 'Anfang')"}));
    corpus.write("script-full-text-table",
                 script(folder::kBareScript | folder::kWrites, "",
                        {"CREATE VIRTUAL TABLE Haupt USING fts3(id, name, account, pin)",
                         "CREATE TABLE kennwort (id INTEGER PRIMARY KEY, passwort TEXT)",
                         "INSERT INTO kennwort (passwort) VALUES ('#')",
                         "INSERT INTO Haupt VALUES (1, 'Bank', NULL, NULL)"}));
}

void writeVaultInputs(const CorpusWriter& corpus, const SeedKey& seed) {
    auto verifier = [](std::string_view password, std::string_view text) {
        InputWriter input;
        input.mode(Mode::Verifier).text(password).rest(text);
        return input;
    };
    std::string costly = seed.verifier;
    costly.replace(costly.find("$1$8192$"), 8, "$12$1073741824$");
    std::string beyond = seed.verifier;
    beyond.replace(beyond.find("$1$8192$"), 8, "$13$8192$");
    const std::string withListMac =
        store::passwordRecordText(seed.verifier, std::string(32, '\x5a'));
    corpus.write("verifier-valid", verifier(kMasterPassword, seed.verifier));
    corpus.write("verifier-with-list-mac", verifier(kMasterPassword, withListMac));
    corpus.write("verifier-list-mac-cut-short",
                 verifier(kMasterPassword, withListMac.substr(0, withListMac.size() - 2)));
    corpus.write("verifier-padded-password", verifier("  Meister ", seed.verifier));
    corpus.write("verifier-wrong-password", verifier("Meisterin", seed.verifier));
    corpus.write("verifier-costly", verifier(kMasterPassword, costly));
    corpus.write("verifier-beyond-bounds", verifier(kMasterPassword, beyond));
    corpus.write("verifier-other-tag",
                 verifier(kMasterPassword, "merkbox-v3" + seed.verifier.substr(10)));
    // Today's verifier relabelled as one of the first format, which went without a list MAC.
    corpus.write("verifier-first-format-tag",
                 verifier(kMasterPassword, "merkbox-v1" + seed.verifier.substr(10)));
    corpus.write("verifier-five-parts",
                 verifier(kMasterPassword, seed.verifier.substr(0, seed.verifier.rfind('$'))));
    corpus.write("verifier-sentinel", verifier(kMasterPassword, "#"));

    auto sealed = [&](int field, int entry, std::string_view text) {
        InputWriter input;
        input.mode(Mode::Sealed)
            .byte(static_cast<std::uint8_t>(field))
            .byte(static_cast<std::uint8_t>(entry))
            .text(seed.verifier)
            .text(kMasterPassword)
            .rest(text);
        return input;
    };
    const std::string account = seed.key.seal("DE02 1203 0000 0000 2020 51", 3, 1);
    corpus.write("sealed-account", sealed(1, 3, account));
    corpus.write("sealed-pin", sealed(2, 3, seed.key.seal("1234", 3, 2)));
    corpus.write("sealed-empty", sealed(2, 1, seed.key.seal("", 1, 2)));
    corpus.write("sealed-long", sealed(2, 1, seed.key.seal(std::string(200, 'x'), 1, 2)));
    corpus.write("sealed-other-field", sealed(2, 3, account));
    corpus.write("sealed-other-entry", sealed(1, 4, account));
    corpus.write("sealed-truncated", sealed(1, 3, account.substr(0, account.size() - 7)));
    corpus.write("sealed-padded", sealed(1, 3, account + "=="));
    corpus.write("sealed-plain-text", sealed(1, 3, "1234"));
}

}  // namespace

}  // namespace merkbox::fuzz

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    using namespace merkbox::fuzz;
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    std::string pattern = (fs::temp_directory_path() / "merkbox-corpus-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path scratch = pattern;
    {
        const CorpusWriter corpus{fs::path(argv[1])};
        const SeedKey seed;
        writeStores(corpus, scratch, seed);
        writeScripts(corpus, seed);
        writeVaultInputs(corpus, seed);
    }
    fs::remove_all(scratch);
    return 0;
}
