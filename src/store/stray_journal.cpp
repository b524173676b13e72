#include "store/stray_journal.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>

#include "store/store_error.h"

namespace merkbox::store {

namespace fs = std::filesystem;

namespace {

// The first bytes of a journal that SQLite would roll back into its database.
constexpr unsigned char kJournalMagic[] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};

constexpr int maxJournalsAsidePerSecond = 1000;

}  // namespace

// A journal beside the store would be played into the copy once it bears the store's name, if
// it were hot. None is: a connection in the middle of a transaction holds at least a RESERVED
// lock, which this one's EXCLUSIVE lock excludes, and one that a crash left was rolled back when
// the store was opened. So what lies there is a journal that PERSIST or TRUNCATE mode keeps, or
// one a crash left before its header was written; SQLite closes such a file whenever it lets go
// of its lock, and removes it itself in DELETE mode, so it goes here as well. Should one start
// with the journal's magic all the same, the store is not replaced.
void removeIdleJournal(const fs::path& store) {
    const fs::path journal(store.string() + "-journal");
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
        throw StoreError(StoreErrorCause::Io, store, "remove idle journal: " + error.message());
    }
}

// A journal left without its store holds pages of that lost store; SQLite would roll them into
// a fresh store of the same name at its first open and damage it for good. So it is renamed to
// a name SQLite never looks at, with the time it was found, and kept: its pages may be the last
// remains of the lost store's entries. A -wal or -shm file is never read: this program keeps
// every store in rollback-journal mode.
void setAsideJournalOf(const std::filesystem::path& store, const PlacementCalls& placementCalls) {
    const std::filesystem::path journal(store.string() + "-journal");
    struct stat status {};
    if (::lstat(journal.c_str(), &status) != 0) {
        if (errno == ENOENT) {
            return;
        }
        throw StoreError(StoreErrorCause::Io, journal,
                         std::string("look at journal: ") + std::strerror(errno));
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char stamp[sizeof "20001231-235959"] = {};
    const std::tm* when = ::localtime_r(&now, &local);
    if (when == nullptr || std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", when) == 0) {
        throw StoreError(StoreErrorCause::Io, journal, "no time stamp to set the journal aside");
    }
    // Journals found within one second, or one kept from an earlier start, get a number as
    // well: none of them is ever replaced.
    const std::string first = journal.string() + "." + stamp;
    for (int number = 1; number <= maxJournalsAsidePerSecond; ++number) {
        const std::string aside = number == 1 ? first : first + "-" + std::to_string(number);
        if (placeWithoutReplacing(journal, aside, placementCalls)) {
            return;
        }
    }
    throw StoreError(StoreErrorCause::Io, journal, "set aside journal: every name is taken");
}

}  // namespace merkbox::store
