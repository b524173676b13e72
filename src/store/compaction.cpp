#include "store/compaction.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "store/connection.h"
#include "store/private_file.h"
#include "store/schema.h"
#include "store/store_error.h"

namespace merkbox::store {

namespace {

namespace fs = std::filesystem;

// The first bytes of a journal that SQLite would roll back into its database.
constexpr unsigned char kJournalMagic[] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};

fs::path journalOf(const fs::path& file) {
    return fs::path(file.string() + "-journal");
}

void removeCopy(const fs::path& copy) {
    std::error_code ignored;
    fs::remove(copy, ignored);
    fs::remove(journalOf(copy), ignored);
}

void removeStaleCopy(const fs::path& copy) {
    std::error_code error;
    fs::remove(journalOf(copy), error);
    if (!error) {
        fs::remove(copy, error);
    }
    if (error) {
        throw StoreError(StoreErrorCause::Io, copy, "remove stale copy: " + error.message());
    }
}

// A journal beside the store would be played into the copy once it bears the store's name.
// Opening the store has rolled back any journal a crash left, so one that still starts with
// the journal's magic number belongs to a program writing right now: then the store is not
// replaced. One without it is a leftover SQLite itself ignores, and goes.
void removeStaleJournal(const fs::path& store) {
    const fs::path journal = journalOf(store);
    std::ifstream in(journal, std::ios::binary);
    if (!in) {
        std::error_code error;
        if (fs::exists(journal, error) || error) {
            throw StoreError(StoreErrorCause::InUse, store, "journal cannot be read");
        }
        return;
    }
    unsigned char magic[sizeof kJournalMagic] = {};
    in.read(reinterpret_cast<char*>(magic), sizeof magic);
    in.close();
    if (std::equal(std::begin(magic), std::end(magic), std::begin(kJournalMagic))) {
        throw StoreError(StoreErrorCause::InUse, store, "another program is writing the store");
    }
    std::error_code error;
    fs::remove(journal, error);
    if (error) {
        throw StoreError(StoreErrorCause::Io, store, "remove stale journal: " + error.message());
    }
}

void writeCopy(const Connection& source, const fs::path& copy, const DatabaseKey& key) {
    createPrivateFile(copy);
    // The copy takes the store's salt, so the key derived for the store opens it as well.
    KeyText keyText = key.keyFor(source.file());
    Statement attach = source.prepare("ATTACH DATABASE ?1 AS merkbox_copy KEY ?2");
    attach.bind(1, std::string_view(copy.native()));
    attach.bind(2, keyText.view());
    attach.step();
    try {
        source.keepStoreFormat("merkbox_copy");
        // The copy is flushed, verified and only then renamed into place; until then a crash
        // leaves a stale copy that the next start discards. So its own journal and syncs would
        // only slow every start down: one transaction, no journal, no syncs.
        source.execute("PRAGMA merkbox_copy.journal_mode = OFF");
        source.execute("PRAGMA merkbox_copy.synchronous = OFF");
        source.execute("BEGIN");
        source.execute("SELECT sqlcipher_export('merkbox_copy')");
        source.execute("COMMIT");
    } catch (...) {
        if (!sqlite3_get_autocommit(source.handle())) {
            try {
                source.execute("ROLLBACK");
            } catch (const StoreError&) {
                // Closing the connection ends the transaction as well.
            }
        }
        try {
            source.execute("DETACH DATABASE merkbox_copy");
        } catch (const StoreError&) {
            // Closing the connection detaches it as well.
        }
        throw;
    }
    source.execute("DETACH DATABASE merkbox_copy");
}

// Walks both tables in key order side by side, so memory stays flat for any store size.
bool sameRecords(const Connection& source, const Connection& copied, const std::string& table) {
    const std::string sql = "SELECT rowid, * FROM " + quoteIdentifier(table) + " ORDER BY rowid";
    Statement left = source.prepare(sql);
    Statement right = copied.prepare(sql);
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

void compareCopy(const Connection& source, const fs::path& copy, const DatabaseKey& key) {
    Connection copied(copy, key);
    checkIntegrity(copied, true);
    // The whole schema, since the export copies only the rows typed "table".
    auto schema = readSchema(source);
    if (readSchema(copied) != schema) {
        throw StoreError(StoreErrorCause::VerificationFailed, copy, "schemas differ");
    }
    for (const auto& row : schema) {
        if (row.type == "table" && !sameRecords(source, copied, row.name)) {
            throw StoreError(StoreErrorCause::VerificationFailed, copy,
                             "records of " + row.name + " differ");
        }
    }
}

// Whatever is wrong with the copy, it says nothing about the store itself.
void verifyCopy(const Connection& source, const fs::path& copy, const DatabaseKey& key) {
    try {
        compareCopy(source, copy, key);
    } catch (const StoreError& error) {
        if (error.cause() == StoreErrorCause::VerificationFailed) {
            throw;
        }
        throw StoreError(StoreErrorCause::VerificationFailed, copy, error.what());
    }
}

}  // namespace

void compactStore(const fs::path& store, const fs::path& copy, const DatabaseKey& key,
                  const CompactionHook& hook) {
    auto step = [&](CompactionStep next) {
        if (hook) {
            hook(next, copy);
        }
    };
    // Renaming over a link would cut off the file it points to.
    struct stat status {};
    if (::lstat(store.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        throw StoreError(StoreErrorCause::Io, store, "not a regular file; not compacted");
    }
    bool copyBegun = false;
    try {
        {
            // Opening and reading the store rolls back a journal left by a crash. A store that
            // cannot be read stops here, before any file is touched, even a stale copy.
            Connection source(store, key);
            checkStore(source, IntegrityCheck::Quick);
            step(CompactionStep::RemoveStaleCopy);
            removeStaleCopy(copy);
            copyBegun = true;
            step(CompactionStep::WriteCopy);
            writeCopy(source, copy, key);
            step(CompactionStep::FlushCopy);
            flushFile(copy);
            step(CompactionStep::VerifyCopy);
            verifyCopy(source, copy, key);
        }
        step(CompactionStep::Rename);
        removeStaleJournal(store);
        if (::rename(copy.c_str(), store.c_str()) != 0) {
            throw StoreError(StoreErrorCause::Io, store,
                             std::string("rename copy: ") + std::strerror(errno));
        }
    } catch (...) {
        if (copyBegun) {
            removeCopy(copy);
        }
        throw;
    }
    step(CompactionStep::FlushDirectory);
    flushDirectoryOf(store);
}

}  // namespace merkbox::store
