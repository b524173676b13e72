#pragma once

#include <chrono>
#include <filesystem>

namespace merkbox::store {

// An advisory lock on the folder that holds the store. Unlike a lock on the store file, it
// survives the rename that puts a compacted copy in the store's place.
//
// Every instance holds it shared while it has the store open; compaction needs it exclusive,
// so a store that another running Merkbox has open is never replaced. A process holds no store
// file open while it moves between the two modes, so the non-atomic change of a flock() lock
// cannot let another instance replace a file under it.
//
// The folder is opened at the first use, not on construction, so that a folder which cannot be
// read is reported like every other store error instead of ending the program unannounced.
class DirectoryLock {
  public:
    enum class Mode { None, Shared, Exclusive };

    explicit DirectoryLock(std::filesystem::path directory);
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;
    ~DirectoryLock();

    // Opens the folder if it is not open yet, and checks that it still exists. A folder that
    // cannot be read or was removed is a StoreError naming the folder in full.
    void checkFolder();

    // Takes the lock exclusively if no other instance holds it at all; never waits.
    bool tryExclusive();
    // Takes the lock shared, waiting while another instance compacts; a wait that runs out is
    // InUse, naming the store it was for.
    void shared(const std::filesystem::path& store);
    // Takes the lock exclusively, without waiting, and keeps it until the lock goes: release()
    // and shared() leave it as it is, so that a command's own steps cannot let another instance
    // in. False while another instance holds it at all.
    bool hold();
    void release();
    // Gives the lock up even where it is held, once this process has no file of the folder open
    // any more.
    void letGo();

    Mode mode() const { return mode_; }
    const std::filesystem::path& directory() const { return directory_; }

    // How long shared() waits for another instance's compaction; tests shorten it.
    void setSharedWait(std::chrono::milliseconds wait) { sharedWait_ = wait; }

  private:
    int descriptor();

    std::filesystem::path directory_;
    int descriptor_ = -1;
    Mode mode_ = Mode::None;
    bool held_ = false;
    std::chrono::milliseconds sharedWait_{std::chrono::seconds(30)};
};

}  // namespace merkbox::store
