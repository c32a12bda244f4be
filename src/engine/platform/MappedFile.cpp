#include "engine/platform/MappedFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "engine/platform/InputFile.h"

namespace sky {

MappedFile::MappedFile(MappedFile&& other) noexcept
    : map_(std::exchange(other.map_, nullptr)), size_(std::exchange(other.size_, 0)), copy_(std::move(other.copy_)) {
    other.copy_.clear();
}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
    if (this != &other) {
        Close();
        map_ = std::exchange(other.map_, nullptr);
        size_ = std::exchange(other.size_, 0);
        copy_ = std::move(other.copy_);
        other.copy_.clear();
    }
    return *this;
}

void MappedFile::Close() {
    if (map_) munmap(map_, size_);
    map_ = nullptr;
    size_ = 0;
    copy_.clear();
    copy_.shrink_to_fit();
}

bool MappedFile::Open(const std::filesystem::path& path, size_t maxBytes, std::string* error) {
    Close();
    size_t size = 0;
    const int fd = OpenInputFile(path, maxBytes, &size, error);
    if (fd < 0) return false;
    if (size > 0) {
        // The mapping keeps its own reference to the file, so the descriptor can go at once.
        void* p = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (p != MAP_FAILED) {
            ::close(fd);
            map_ = p;
            size_ = size;
            return true;
        }
    }
    // Not mappable (a file system without mmap, a file that reports no size): read to the end,
    // within the same limit.
    bool grew = false;
    const bool ok = ReadToEnd(fd, maxBytes, &copy_, &grew);
    if (!ok && error) *error = path.string() + (grew ? ": grows past the limit for such a file" : ": cannot be read");
    ::close(fd);
    if (!ok) Close();
    return ok;
}

}  // namespace sky
