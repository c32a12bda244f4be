#include "engine/platform/MoveAside.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace sky {
namespace fs = std::filesystem;

std::string UtcStamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
    return buf;
}

bool RenameNoReplace(const fs::path& from, const fs::path& to, std::string* why) {
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    int err = errno;
#else
    int err = ENOSYS;  // the browser's file system: no such call
#endif
    if (err == EINVAL || err == ENOSYS) {
        // A file system without the flag: a check first leaves only a tiny window, and the
        // names are ours and stamped, so nobody else is racing for them.
        std::error_code ec;
        if (fs::exists(fs::symlink_status(to, ec))) {
            err = EEXIST;
        } else if (::rename(from.c_str(), to.c_str()) == 0) {
            return true;
        } else {
            err = errno;
        }
    }
    if (why) *why = std::strerror(err);
    return false;
}

fs::path MoveAside(const fs::path& file, const std::string& tag, std::string* why) {
    fs::path base = file;
    base += "." + tag + "-" + UtcStamp();
    fs::path target = base;
    for (int n = 2; n < 1000; ++n) {
        std::string reason;
        if (RenameNoReplace(file, target, &reason)) return target;
        if (reason != std::strerror(EEXIST)) {
            if (why) *why = reason;
            return {};
        }
        target = base;
        target += "." + std::to_string(n);
    }
    if (why) *why = "too many files already kept aside";
    return {};
}

}  // namespace sky
