#include "engine/platform/DataFolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "engine/platform/Log.h"
#include "engine/platform/MoveAside.h"

namespace sky {
namespace fs = std::filesystem;

namespace {

// The holder writes its process id into the file; it only makes the message more useful.
std::string HolderPid(int fd) {
    char buf[32] = {};
    ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
    std::string s = n > 0 ? std::string(buf, static_cast<size_t>(n)) : "";
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    for (char c : s)
        if (c < '0' || c > '9') return {};
    return s;
}

}  // namespace

bool PrepareDataFolder(const fs::path& dataDir, std::string* error) {
    auto fail = [&](std::string message) {
        if (error) *error = std::move(message);
        return false;
    };
    if (dataDir.empty()) return fail("no data folder: neither XDG_DATA_HOME nor HOME is set; use --data-dir DIR");
    std::error_code ec;
    fs::create_directories(dataDir, ec);
    if (ec) return fail("cannot create the data folder " + dataDir.string() + ": " + ec.message());
    if (!fs::is_directory(dataDir, ec)) return fail("the data folder " + dataDir.string() + " is not a folder");
    return true;
}

std::unique_ptr<DataFolderLock> DataFolderLock::Acquire(const fs::path& dataDir, std::string* error,
                                                        bool* heldElsewhere) {
    if (heldElsewhere) *heldElsewhere = false;
    auto fail = [&](std::string message) -> std::unique_ptr<DataFolderLock> {
        if (error) *error = std::move(message);
        return nullptr;
    };
    if (!PrepareDataFolder(dataDir, error)) return nullptr;

    const fs::path path = dataDir / kDataFolderLockName;
    // A few rounds: each one either locks, refuses, or clears one thing out of the way.
    for (int round = 0; round < 4; ++round) {
        struct stat st {};
        // Not ours to open if it is not a plain file: a pipe would block, a device could do
        // anything, a symlink leads somewhere else. It is kept under another name.
        if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
            std::string why;
            fs::path moved = MoveAside(path, "foreign", &why);
            if (moved.empty()) return fail("cannot use " + path.string() + " (not a plain file): " + why);
            Log("data folder: " + path.string() + " was not a plain file; moved it to " + moved.string());
            continue;
        }
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
        if (fd < 0) {
            if (errno == ELOOP || errno == EISDIR || errno == ENXIO) continue;  // replaced meanwhile
            return fail("cannot write in the data folder " + dataDir.string() + ": " + std::strerror(errno));
        }
        struct stat opened {};
        if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            ::close(fd);
            continue;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            int err = errno;
            if (err == EWOULDBLOCK) {
                std::string pid = HolderPid(fd);
                ::close(fd);
                if (heldElsewhere) *heldElsewhere = true;
                return fail("the game is already running on the data folder " + dataDir.string() +
                            (pid.empty() ? "" : " (process " + pid + ")") +
                            "; close it first, or start this one with another --data-dir");
            }
            ::close(fd);
            return fail("cannot lock " + path.string() + ": " + std::strerror(err));
        }
        // The name may have been given to another file between the open and the lock; a lock on
        // a file nobody else can find would not keep anyone out.
        struct stat now {};
        if (::stat(path.c_str(), &now) != 0 || now.st_ino != opened.st_ino || now.st_dev != opened.st_dev) {
            ::close(fd);
            continue;
        }
        std::string pid = std::to_string(::getpid()) + "\n";
        if (::ftruncate(fd, 0) == 0) {
            ssize_t written = ::pwrite(fd, pid.data(), pid.size(), 0);
            (void)written;  // the pid is a courtesy; the lock is what counts
        }
        return std::unique_ptr<DataFolderLock>(new DataFolderLock(fd));
    }
    return fail("cannot lock " + path.string() + ": it keeps being replaced");
}

DataFolderLock::~DataFolderLock() {
    // Leaves the file (see the class comment); closing is what releases the lock.
    ::close(fd_);
}

}  // namespace sky
