#pragma once
#include <filesystem>
#include <memory>
#include <string>

namespace sky {

inline constexpr const char* kPreferenceFileName = "prefs.sqlite3";

// The persistent key-value store (integers, floats, strings), kept in SQLite.
//
// Reads never touch the disk: the whole table is loaded at open and writes only change the
// in-memory copy and mark the key. Save() is the one place that writes, so a frame pays for disk
// work only when the game asks for it. A file that is not a usable database is moved aside (never
// deleted) and the store starts empty. Main thread only.
class PreferenceStore {
public:
    // An empty path keeps everything in memory (tests, or a data folder that cannot be used).
    explicit PreferenceStore(const std::filesystem::path& file = {});
    // Flushes whatever is still unsaved; a crash skips this, which is why the game saves as it goes.
    ~PreferenceStore();
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    // A key stored with another type reads as the caller's default.
    int GetInt(const std::string& key, int def = 0) const;
    float GetFloat(const std::string& key, float def = 0.0f) const;
    std::string GetString(const std::string& key, const std::string& def = "") const;
    // A write replaces the key's value and type.
    void SetInt(const std::string& key, int value);
    void SetFloat(const std::string& key, float value);
    void SetString(const std::string& key, const std::string& value);
    bool HasKey(const std::string& key) const;
    void DeleteKey(const std::string& key);
    // The flush: commits every changed key in one transaction. False when the write failed; the
    // changes then stay in memory and the next Save() tries them again. Nothing changed: true.
    bool Save();
    // Folds the write-ahead log back into the database file. Automatic checkpoints are off so a
    // Save() never stalls a frame; the engine calls this where a pause is invisible (scene loads,
    // quit). False only when the database refused.
    bool Checkpoint();

    // True when backed by a file that opened; false for the in-memory store and for a file that
    // could not be opened at all (then every Save() fails and OpenError() says why).
    bool IsPersistent() const;
    const std::string& OpenError() const;
    const std::filesystem::path& File() const;
    bool HasUnsavedChanges() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// $XDG_DATA_HOME/skybus, else $HOME/.local/share/skybus; empty when neither can be found.
std::filesystem::path DefaultDataDir();

// Creates the data folder if needed and opens dataDir/prefs.sqlite3. Returns nullptr, with the
// reason in *error, when the folder cannot be created or written or the file cannot be opened;
// a broken file is not such a failure (it is moved aside and the store starts empty).
std::unique_ptr<PreferenceStore> OpenPreferenceStore(const std::filesystem::path& dataDir,
                                                     std::string* error);

}  // namespace sky
