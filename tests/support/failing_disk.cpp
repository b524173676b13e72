/*
 * Installs a SQLite VFS that wraps the default one and can fail a single write or sync of the
 * store file or its rollback journal. The constructor registers it as the default. Every open then
 * goes through openFile, which opens the real file in the space behind our header and tags it by
 * role. The file methods forward to the real file. failNext arms one fault in the shared state,
 * and the first matching call consumes it and sets the flag that struck() reads.
 */
#include "support/failing_disk.h"

#include <sqlite3.h>

#include <cstring>
#include <optional>
#include <string_view>

namespace merkbox::testing {

namespace {

// What an opened file is, judged by its name and open flags; only Store and Journal files can be
// struck.
enum class Role { Other, Store, Journal };

// SQLite calls back through C function pointers, so the one disk's state is kept here.
struct DiskState {
    // The VFS that was the default when the disk was built; every call is forwarded to it.
    sqlite3_vfs* real = nullptr;
    // A copy of the real VFS with only the name, the file size, open and the list link replaced.
    sqlite3_vfs vfs{};
    // The fault still waiting; empty before any is armed and once it has struck.
    std::optional<DiskFault> armed;
    // Set when an armed fault fires; cleared when a fault is armed or the disk is built.
    bool struck = false;
};

DiskState& disk() {
    static DiskState state;
    return state;
}

// Our file: SQLite allocates szOsFile bytes, this header followed by the real file.
struct File {
    // Must come first, because SQLite hands this struct's address around as an sqlite3_file.
    sqlite3_file base;
    Role role;
    // The real file lies right after this header in the same allocation, sized by szOsFile in the
    // constructor.
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

File* fileOf(sqlite3_file* file) {
    return reinterpret_cast<File*>(file);
}

// Fires at most once per arming. The first pair whose fault is armed and whose role matches
// disarms it and marks it struck. E.g. with StoreWrite armed, a journal write passes, the next
// store write fails, and later writes succeed.
bool strikes(Role role, std::initializer_list<std::pair<DiskFault, Role>> faults) {
    DiskState& state = disk();
    for (const auto& [fault, faultRole] : faults) {
        if (state.armed == fault && role == faultRole) {
            state.armed.reset();
            state.struck = true;
            return true;
        }
    }
    return false;
}

// Only the last path component is compared, and the open flag must match as well. A file opened
// without a name is Other.
Role roleOf(const char* name, int flags) {
    if (name == nullptr) {
        return Role::Other;
    }
    std::string_view path(name);
    // With no '/' in the name, rfind gives npos, which plus one wraps to 0, so the whole name is
    // kept.
    std::string_view file = path.substr(path.rfind('/') + 1);
    if ((flags & SQLITE_OPEN_MAIN_DB) != 0 && file == "Merkbox.mdb") {
        return Role::Store;
    }
    if ((flags & SQLITE_OPEN_MAIN_JOURNAL) != 0 && file == "Merkbox.mdb-journal") {
        return Role::Journal;
    }
    return Role::Other;
}

int closeFile(sqlite3_file* file) {
    return fileOf(file)->real()->pMethods->xClose(fileOf(file)->real());
}

int readFile(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
    sqlite3_file* real = fileOf(file)->real();
    return real->pMethods->xRead(real, buffer, amount, offset);
}

// The explicit write faults are tried first; DiskFull strikes whichever of store or journal is
// written next.
int writeFile(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
    if (strikes(fileOf(file)->role,
                {{DiskFault::JournalWrite, Role::Journal}, {DiskFault::StoreWrite, Role::Store}})) {
        return SQLITE_IOERR_WRITE;
    }
    // SQLite's own file system answers a write that finds no space so.
    if (strikes(fileOf(file)->role,
                {{DiskFault::DiskFull, Role::Journal}, {DiskFault::DiskFull, Role::Store}})) {
        return SQLITE_FULL;
    }
    sqlite3_file* real = fileOf(file)->real();
    return real->pMethods->xWrite(real, buffer, amount, offset);
}

int truncateFile(sqlite3_file* file, sqlite3_int64 size) {
    sqlite3_file* real = fileOf(file)->real();
    return real->pMethods->xTruncate(real, size);
}

// Only the store's sync can fail; journal syncs always pass through.
int syncFile(sqlite3_file* file, int flags) {
    if (strikes(fileOf(file)->role, {{DiskFault::StoreSync, Role::Store}})) {
        return SQLITE_IOERR_FSYNC;
    }
    sqlite3_file* real = fileOf(file)->real();
    return real->pMethods->xSync(real, flags);
}

int sizeOfFile(sqlite3_file* file, sqlite3_int64* size) {
    sqlite3_file* real = fileOf(file)->real();
    return real->pMethods->xFileSize(real, size);
}

int lockFile(sqlite3_file* file, int level) {
    sqlite3_file* real = fileOf(file)->real();
    return real->pMethods->xLock(real, level);
}

int unlockFile(sqlite3_file* file, int level) {
    sqlite3_file* real = fileOf(file)->real();
    return real->pMethods->xUnlock(real, level);
}

int checkReservedLockOfFile(sqlite3_file* file, int* reserved) {
    sqlite3_file* real = fileOf(file)->real();
    return real->pMethods->xCheckReservedLock(real, reserved);
}

int controlFile(sqlite3_file* file, int operation, void* argument) {
    sqlite3_file* real = fileOf(file)->real();
    return real->pMethods->xFileControl(real, operation, argument);
}

int sectorSizeOfFile(sqlite3_file* file) {
    sqlite3_file* real = fileOf(file)->real();
    return real->pMethods->xSectorSize(real);
}

int deviceCharacteristicsOfFile(sqlite3_file* file) {
    sqlite3_file* real = fileOf(file)->real();
    return real->pMethods->xDeviceCharacteristics(real);
}

// Version 1 of the methods: the store keeps a rollback journal, so shared memory and memory
// mapping, which later versions add, are never asked for.
const sqlite3_io_methods kMethods = {
    .iVersion = 1,
    .xClose = closeFile,
    .xRead = readFile,
    .xWrite = writeFile,
    .xTruncate = truncateFile,
    .xSync = syncFile,
    .xFileSize = sizeOfFile,
    .xLock = lockFile,
    .xUnlock = unlockFile,
    .xCheckReservedLock = checkReservedLockOfFile,
    .xFileControl = controlFile,
    .xSectorSize = sectorSizeOfFile,
    .xDeviceCharacteristics = deviceCharacteristicsOfFile,
    .xShmMap = nullptr,
    .xShmLock = nullptr,
    .xShmBarrier = nullptr,
    .xShmUnmap = nullptr,
    .xFetch = nullptr,
    .xUnfetch = nullptr,
};

// The real file is opened into the space after our header. The role is decided once here and kept
// for the file's life.
int openFile(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    File* ours = fileOf(file);
    sqlite3_vfs* real = disk().real;
    int rc = real->xOpen(real, name, ours->real(), flags, outFlags);
    // SQLite closes a file only if its methods are set.
    ours->base.pMethods = rc == SQLITE_OK ? &kMethods : nullptr;
    ours->role = roleOf(name, flags);
    return rc;
}

}  // namespace

// Registering with 1 makes the wrapper the default, so every connection opened afterwards without
// a VFS name uses it. Any fault left armed and the struck flag are reset.
FailingDisk::FailingDisk() {
    DiskState& state = disk();
    state.real = sqlite3_vfs_find(nullptr);
    // Every method but opening works on names, not on open files, and stays the real one.
    state.vfs = *state.real;
    state.vfs.zName = "merkbox-failing-disk";
    // SQLite allocates this many bytes per file: our header plus the real VFS's own file.
    state.vfs.szOsFile = static_cast<int>(sizeof(File)) + state.real->szOsFile;
    state.vfs.xOpen = openFile;
    // pNext is SQLite's own list link, so the copy must not keep the real VFS's.
    state.vfs.pNext = nullptr;
    state.armed.reset();
    state.struck = false;
    sqlite3_vfs_register(&state.vfs, 1);
}

FailingDisk::~FailingDisk() {
    sqlite3_vfs_unregister(&disk().vfs);
}

// Replaces any fault still armed and clears struck, so struck() reports on this fault alone.
void FailingDisk::failNext(DiskFault fault) {
    disk().armed = fault;
    disk().struck = false;
}

bool FailingDisk::struck() const {
    return disk().struck;
}

}  // namespace merkbox::testing
