#pragma once

#include <filesystem>

namespace merkbox::store {

// An advisory lock on the folder that holds the store. Unlike a lock on the store file, it
// survives the rename that puts a compacted copy in the store's place.
//
// Every instance holds it shared while it has the store open; compaction needs it exclusive,
// so a store that another running Merkbox has open is never replaced. A process holds no store
// file open while it moves between the two modes, so the non-atomic change of a flock() lock
// cannot let another instance replace a file under it.
class DirectoryLock {
  public:
    enum class Mode { None, Shared, Exclusive };

    explicit DirectoryLock(const std::filesystem::path& directory);
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;
    ~DirectoryLock();

    // Takes the lock exclusively if no other instance holds it at all; never waits.
    bool tryExclusive();
    // Takes the lock shared, waiting while another instance compacts.
    void shared();
    void release();

    Mode mode() const { return mode_; }

  private:
    std::filesystem::path directory_;
    int descriptor_ = -1;
    Mode mode_ = Mode::None;
};

}  // namespace merkbox::store
