#pragma once
#include <cstddef>
#include <filesystem>
#include <string>

#include "engine/platform/InputFile.h"

namespace sky {

// A file's bytes, read-only. Mapped where the system allows it: the pages are then the page
// cache's own, read in as they are first touched, shared with every other reader of the file and
// dropped under memory pressure without going to swap. Where a file cannot be mapped (a file
// system without mmap) it is read into the heap instead; callers see the same bytes either way.
// Only regular files open: a pipe, a device or a folder is refused without waiting on it.
// Move-only; the mapping lives exactly as long as the object that holds it.
class MappedFile {
public:
    MappedFile() = default;
    ~MappedFile() { Close(); }
    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&& other) noexcept;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // Replaces what was open. False, with the reason in *error, when the file cannot be opened or
    // read, is no regular file or holds more than maxBytes (it is then empty); an empty file opens
    // as zero bytes.
    bool Open(const std::filesystem::path& path, size_t maxBytes = kFontFileLimit, std::string* error = nullptr);
    void Close();

    const unsigned char* data() const {
        return map_ ? static_cast<const unsigned char*>(map_) : reinterpret_cast<const unsigned char*>(copy_.data());
    }
    size_t size() const { return map_ ? size_ : copy_.size(); }
    bool empty() const { return size() == 0; }
    bool mapped() const { return map_ != nullptr; }

private:
    void* map_ = nullptr;
    size_t size_ = 0;                 // of the mapping
    std::string copy_;                // the bytes when the file could not be mapped
};

}  // namespace sky
