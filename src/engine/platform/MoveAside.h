#pragma once
#include <filesystem>
#include <string>

namespace sky {

// Files the game finds in its way (a broken store, a stranger beside it) are renamed, never
// deleted or overwritten, so whatever the player had is still there to look at or recover.

// Like 20261223T101500Z: sorts by time and is safe in a file name.
std::string UtcStamp();

// Renames without ever replacing what is already at `to`. False with the reason in *why.
bool RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to, std::string* why);

// Moves `file` (whatever kind of file it is, a symlink as the link itself) to
// `file.TAG-STAMP`, or `file.TAG-STAMP.N` when that is taken. Returns the new path, or an empty
// path with the reason in *why.
std::filesystem::path MoveAside(const std::filesystem::path& file, const std::string& tag, std::string* why);

}  // namespace sky
