/*
 * Lays out a store folder from one fuzz input, opens it the way the program does at start-up, and
 * checks what start-up leaves behind. The store comes from one of three sources: the input's bytes
 * written as the file, the bytes encrypted page by page as a store image, or SQL run against a
 * freshly keyed store. A stale copy and a journal can be added beside it. fuzzStore reads the
 * input in a fixed order: a flags byte, the master password text, then whatever layOutFolder
 * consumes. Every input reuses the one Workspace folder, which is emptied first.
 */
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "fuzz_checks.h"
#include "fuzz_targets.h"
#include "store/connection.h"
#include "store/private_file.h"
#include "store/schema.h"
#include "store/startup.h"
#include "store_key.h"
#include "store_walk.h"
#include "support/page_cipher.h"

namespace merkbox::fuzz {

using merkbox::testing::PageCipher;

namespace {

namespace fs = std::filesystem;

// Image mode encrypts at most this many pages of PageCipher::kPageSize bytes; a longer input is
// cut, not refused.
constexpr std::size_t kMostImagePages = 256;
// Caps what a script may make, so that the building stays quick and small.
constexpr int kMostScriptSteps = 2000;  // progress calls, 1000 instructions each
// 1 << 16 is 65536 bytes, the limit on any single value and on any single SQL text in a script.
constexpr int kLongestScriptValue = 1 << 16;

// Starts the journal written under kLiveJournal, which is then zero-padded to 512 bytes; the stale
// journal is 512 zero bytes without it.
constexpr unsigned char kJournalMagic[] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};

// A folder of its own for this process, made once and emptied before every input.
class Workspace {
  public:
    // mkdtemp fills in the trailing XXXXXX in place, so the pattern has to be a writable string,
    // and path_ is taken from it afterwards.
    Workspace() {
        std::string pattern = (fs::temp_directory_path() / "merkbox-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            broken("a temporary folder can be made");
        }
        path_ = pattern;
    }
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;
    // The error_code overload keeps a folder that cannot be removed from throwing out of the
    // destructor.
    ~Workspace() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }

    const fs::path& path() const { return path_; }

    // Removes each entry but keeps the folder itself, so path_ stays valid from one input to the
    // next.
    void clear() const {
        for (const auto& entry : fs::directory_iterator(path_)) {
            fs::remove_all(entry.path());
        }
    }

  private:
    fs::path path_;
};

// The function-local static makes the folder on the first call and removes it when the process
// exits.
const Workspace& workspace() {
    static const Workspace folder;
    return folder;
}

const PageCipher& pageCipher() {
    static const PageCipher cipher(kDatabasePassword, kFuzzKdfRounds);
    return cipher;
}

void writeFile(const fs::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Maps only top-level entries by file name; a non-regular entry maps to an empty string, so its
// presence still counts in checkUntouched.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        files[entry.path().filename().string()] =
            entry.is_regular_file() ? readFile(entry.path()) : std::string();
    }
    return files;
}

// A script builds the store; it must stay inside it and must not change SQLCipher's settings.
int authorizeScript(void*, int action, const char* first, const char* second, const char*,
                    const char*) {
    switch (action) {
        case SQLITE_ATTACH:
        case SQLITE_DETACH:
            return SQLITE_DENY;
        case SQLITE_PRAGMA:
            return first != nullptr && sqlite3_stricmp(first, "writable_schema") == 0 ? SQLITE_OK
                                                                                      : SQLITE_DENY;
        // For a function call, SQLite passes the function's name in the second argument; these
        // three names are refused, compared case-insensitively, and every other function runs.
        case SQLITE_FUNCTION:
            return second != nullptr && (sqlite3_stricmp(second, "sqlcipher_export") == 0 ||
                                         sqlite3_stricmp(second, "load_extension") == 0 ||
                                         sqlite3_stricmp(second, "fts3_tokenizer") == 0)
                       ? SQLITE_DENY
                       : SQLITE_OK;
        default:
            return SQLITE_OK;
    }
}

// Called about every 1000 instructions; past 2000 calls (roughly 2 million instructions in all) it
// returns 1, and SQLite interrupts the statement. The count is shared by every statement of the
// script, so once it is spent, any later statement that reaches a callback is stopped too.
int stopLongScript(void* steps) {
    return ++*static_cast<int*>(steps) > kMostScriptSteps ? 1 : 0;
}

// A fresh store (or an empty database) keyed as the program keys it, then the input's SQL.
void buildScriptStore(const fs::path& file, bool bare, InputReader& input) {
    // With bare set, the fresh tables are skipped, leaving an empty database under the program's
    // key.
    store::createPrivateFile(file);
    store::Connection connection(file, databaseKey());
    if (!bare) {
        store::initialiseFreshStore(connection);
    }
    sqlite3* handle = connection.handle();
    // The limits, the authorizer and the progress handler are set only after the fresh tables
    // exist, so they bind the script alone.
    sqlite3_limit(handle, SQLITE_LIMIT_LENGTH, kLongestScriptValue);
    sqlite3_limit(handle, SQLITE_LIMIT_SQL_LENGTH, kLongestScriptValue);
    sqlite3_limit(handle, SQLITE_LIMIT_ATTACHED, 0);
    sqlite3_set_authorizer(handle, authorizeScript, nullptr);
    int steps = 0;
    sqlite3_progress_handler(handle, 1000, stopLongScript, &steps);
    // Each text() is one SQL string that may hold several statements; sqlite3_exec stops at the
    // first one that fails, and the loop goes on with the next text.
    while (!input.atEnd()) {
        const std::string sql(input.text());
        // Most mutated SQL fails; the store is whatever the statements that ran made of it.
        sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, nullptr);
    }
    // Both hooks are removed while the connection is still open, before it closes at the end of
    // scope.
    sqlite3_progress_handler(handle, 0, nullptr, nullptr);
    sqlite3_set_authorizer(handle, nullptr, nullptr);
}

// The kNoStore flag leaves no store file for any mode. The script branch covers StoreScript, the
// only other mode fuzzStore passes in.
void layOutFolder(Mode mode, std::uint8_t flags, InputReader& input) {
    const fs::path folder = workspace().path();
    const fs::path store = folder / store::kStoreFileName;
    if ((flags & folder::kNoStore) == 0) {
        switch (mode) {
            case Mode::StoreFile:
                writeFile(store, input.rest());
                break;
            case Mode::StoreImage:
                writeFile(store, pageCipher().encrypt(input.rest().substr(
                                     0, kMostImagePages * PageCipher::kPageSize)));
                break;
            default:
                try {
                    buildScriptStore(store, (flags & folder::kBareScript) != 0, input);
                } catch (const store::StoreError&) {
                    // The fresh tables could not be made; the store is what is left.
                }
                break;
        }
    }
    // The copy holds the store's bytes, or the five bytes "stale" when no store was laid out.
    if ((flags & folder::kStaleCopy) != 0) {
        writeFile(folder / store::kCopyFileName,
                  fs::exists(store) ? readFile(store) : std::string("stale"));
    }
    // When both journal flags are set, only the live journal is written.
    const fs::path journal = folder / (std::string(store::kStoreFileName) + "-journal");
    if ((flags & folder::kLiveJournal) != 0) {
        std::string bytes(reinterpret_cast<const char*>(kJournalMagic), sizeof kJournalMagic);
        bytes.resize(512, '\0');
        writeFile(journal, bytes);
    } else if ((flags & folder::kStaleJournal) != 0) {
        writeFile(journal, std::string(512, '\0'));
    }
}

// A start-up that fails must leave the store as it was and add no file; a stale copy may go.
void checkUntouched(const std::map<std::string, std::string>& before,
                    const std::map<std::string, std::string>& after, bool journal) {
    // Of all removals, only the store's is checked; the store's bytes may change when a journal
    // was laid out.
    const std::string store(store::kStoreFileName);
    for (const auto& [name, bytes] : after) {
        auto found = before.find(name);
        if (found == before.end()) {
            broken("a failed start-up leaves a new file behind");
        }
        if (name == store && found->second != bytes && !journal) {
            broken("a failed start-up changes the store");
        }
    }
    if (before.count(store) != 0 && after.count(store) == 0) {
        broken("a failed start-up removes the store");
    }
}

}  // namespace

void fuzzStore(Mode mode, InputReader& input) {
    const std::uint8_t flags = input.byte();
    const std::string masterPassword(input.text());
    workspace().clear();
    layOutFolder(mode, flags, input);

    const fs::path folder = workspace().path();
    // Set when either journal flag is present; it relaxes only the check that the store's bytes
    // are unchanged.
    const bool journal = (flags & (folder::kLiveJournal | folder::kStaleJournal)) != 0;
    const auto before = snapshot(folder);
    bool opened = false;
    {
        store::Engine engine(databaseKey(), folder);
        try {
            store::Database database = store::openStoreAtStartup(engine);
            opened = true;
            walkStore(engine, masterPassword, (flags & folder::kWrites) != 0);
        } catch (const store::StoreError&) {
            // The folder is compared only when openStoreAtStartup itself threw; a StoreError from
            // the walk after a successful open ends it without a check.
            if (!opened) {
                checkUntouched(before, snapshot(folder), journal);
            }
        }
    }
    if (opened && (flags & folder::kWrites) != 0) {
        // What the program wrote into a store it accepted goes through the next start-up too.
        store::Engine engine(databaseKey(), folder);
        attempt([&] {
            store::Database database = store::openStoreAtStartup(engine);
            walkStore(engine, masterPassword, false);
        });
    }
}

}  // namespace merkbox::fuzz
