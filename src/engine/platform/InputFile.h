#pragma once
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace sky {

// Size limits per kind of file the game reads: far above what the game's own files hold, far
// below what would cost real memory, so a runaway or endless file fails at once.
inline constexpr size_t kSceneFileLimit = 16u << 20;     // scenes, prefabs, levels
inline constexpr size_t kCreativesFileLimit = 1u << 20;  // house-advert creatives
inline constexpr size_t kScriptFileLimit = 4u << 20;     // scripted sessions
inline constexpr size_t kFontFileLimit = 64u << 20;

// Opens a file for reading only if it is a regular file (a symbolic link to one is fine) of at
// most maxBytes. The open never waits: a FIFO without a writer, a device or a folder is refused
// by kind. Returns the descriptor (the caller closes it) and its size, or -1 with *error naming
// the file and what is wrong with it.
int OpenInputFile(const std::filesystem::path& path, size_t maxBytes, size_t* size, std::string* error);

// Reads fd to its end, appending to *out. False when it would pass maxBytes in all (*grew set)
// or a read fails (errno says why).
bool ReadToEnd(int fd, size_t maxBytes, std::string* out, bool* grew);

// The whole file as bytes, with the checks above; a file that grows past maxBytes while it is
// read (a /proc file, one still being written) fails the same way.
std::optional<std::string> ReadTextFile(const std::filesystem::path& path, size_t maxBytes, std::string* error);

}  // namespace sky
