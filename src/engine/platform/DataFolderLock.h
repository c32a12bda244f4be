#pragma once
#include <filesystem>
#include <memory>
#include <string>

namespace sky {

inline constexpr const char* kDataFolderLockName = "skybus.lock";

// Creates the data folder if needed; false with the reason in *error when it cannot be used.
bool PrepareDataFolder(const std::filesystem::path& dataDir, std::string* error);

// One running game per data folder. Two copies on one folder would each keep their own copy of
// the progress in memory and overwrite each other's saves (coins earned in one lost, a bus bought
// in the other kept for free), so the second one must not start at all.
//
// The lock is an advisory lock on a file in the folder: the kernel drops it when the process ends
// in any way, so a crash or kill -9 never leaves the folder locked. The file itself is never
// removed (removing it would let a third copy lock a fresh file while the first still runs).
class DataFolderLock {
public:
    // Creates the folder if needed and takes its lock. nullptr when the folder cannot be used or
    // another process holds the lock; *error then says which, and *heldElsewhere tells the two apart.
    static std::unique_ptr<DataFolderLock> Acquire(const std::filesystem::path& dataDir, std::string* error,
                                                   bool* heldElsewhere = nullptr);
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

private:
    explicit DataFolderLock(int fd) : fd_(fd) {}
    int fd_;
};

}  // namespace sky
