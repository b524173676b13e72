#pragma once

namespace merkbox::testing {

// What the disk refuses while SQLite commits a change to the store "Merkbox.mdb", in the order
// a commit reaches them.
enum class DiskFault {
    JournalWrite,  // saving the old pages in the rollback journal, before the store is touched
    StoreWrite,    // writing the changed pages into the store, once the journal is safe
    StoreSync,     // flushing the written store to the disk
    DiskFull,      // the next write of the journal or the store finds no free space
};

// An SQLite file system over the default one, and itself the default while it lives, so every
// connection the program opens afterwards goes through it. Told to fail, it refuses the next
// matching operation once, as a failing disk would, and passes everything else on.
class FailingDisk {
  public:
    FailingDisk();
    FailingDisk(const FailingDisk&) = delete;
    FailingDisk& operator=(const FailingDisk&) = delete;
    ~FailingDisk();

    void failNext(DiskFault fault);
    // Whether the fault asked for has happened since.
    bool struck() const;
};

}  // namespace merkbox::testing
