/*
 * Reads files under a size cap, turning failures into a message that starts with the path. Opening
 * checks kind and size on the descriptor itself, so the answers belong to the very file that is
 * then read. The read loop counts bytes again, because the size found at opening can be out of
 * date. ReadTextFile joins the two steps and closes the descriptor on success and on failure.
 */
#include "engine/platform/InputFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sky {
namespace {

std::string KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

// Only whole multiples of 2^20 are shortened: 16u << 20 reads "16 MB", while 1500000 stays
// "1500000 bytes" and 0 stays "0 bytes".
std::string Bytes(size_t n) {
    if (n >= (1u << 20) && n % (1u << 20) == 0) return std::to_string(n >> 20) + " MB";
    return std::to_string(n) + " bytes";
}

}  // namespace

int OpenInputFile(const std::filesystem::path& path, size_t maxBytes, size_t* size, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = path.string() + ": " + why;
        return -1;
    };
    // Non-blocking so that a FIFO opens at once instead of waiting for a writer; fstat then
    // refuses it. No controlling terminal either, should the name be a tty.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return fail(std::strerror(errno));
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        // Kept before close, which may overwrite errno.
        const int e = errno;
        ::close(fd);
        return fail(std::strerror(e));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail("is " + KindOf(st.st_mode) + ", not a file that can be read");
    }
    // A file of exactly maxBytes is still accepted.
    if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
        ::close(fd);
        return fail("is " + std::to_string(st.st_size) + " bytes, more than the " + Bytes(maxBytes) +
                    " such a file may hold");
    }
    // Regular files ignore O_NONBLOCK, but a later read should not see it either.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (size) *size = static_cast<size_t>(st.st_size);
    return fd;
}

bool ReadToEnd(int fd, size_t maxBytes, std::string* out, bool* grew) {
    *grew = false;
    char buf[65536];
    for (;;) {
        // A read interrupted by a signal (EINTR) matches none of the branches that return, so the
        // loop tries it again.
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            // What *out held beforehand counts towards the limit. The chunk that would pass it is
            // dropped whole, but earlier chunks stay in *out.
            if (out->size() + static_cast<size_t>(n) > maxBytes) {
                *grew = true;
                return false;
            }
            out->append(buf, static_cast<size_t>(n));
        } else if (n == 0) {
            return true;
        } else if (errno != EINTR) {
            return false;
        }
    }
}

std::optional<std::string> ReadTextFile(const std::filesystem::path& path, size_t maxBytes, std::string* error) {
    size_t size = 0;
    const int fd = OpenInputFile(path, maxBytes, &size, error);
    if (fd < 0) return std::nullopt;
    std::string out;
    // Only a hint from the time of opening; the string still grows if the file did.
    out.reserve(size);
    bool grew = false;
    const bool ok = ReadToEnd(fd, maxBytes, &out, &grew);
    const int e = errno;
    ::close(fd);
    if (ok) return out;
    if (error) *error = path.string() + ": " + (grew ? "grows past the " + Bytes(maxBytes) + " such a file may hold" : std::strerror(e));
    return std::nullopt;
}

}  // namespace sky
