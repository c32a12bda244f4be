#pragma once
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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
    // Never waits: when another program holds the file locked it fails at once, and
    // RetryFailedSave() catches up once the lock is gone.
    bool Save();
    // Called every frame: after a failed save, tries again now and then (a few times a second),
    // so changes reach the disk soon after a lock goes even if the game does not save again.
    void RetryFailedSave();
    // The quit path's save: waits up to `patience` for a lock held by another program.
    bool SaveWaiting(std::chrono::milliseconds patience);
    // The changed keys not yet on disk, sorted.
    std::vector<std::string> UnsavedKeys() const;
    bool IsUnsaved(const std::string& key) const;
    // Why the last save failed ("" once one gets through).
    const std::string& SaveError() const;

    // A value as the file holds it, read past the in-memory copy (what a restart would see).
    struct StoredValue {
        enum class Kind { Int, Float, String } kind = Kind::Int;
        int i = 0;
        float f = 0.0f;
        std::string s;
    };
    // nullopt when the file has no such key; false with *error when the file cannot be read now.
    // The in-memory store answers from memory.
    bool ReadCommitted(const std::string& key, std::optional<StoredValue>* out, std::string* error) const;
    // Folds the write-ahead log back into the database file. Automatic checkpoints are off so a
    // Save() never stalls a frame; the engine calls this where a pause is invisible (scene loads,
    // quit). False only when the database refused.
    bool Checkpoint();
    // Called after each save or checkpoint that went through: the browser copies the file to its
    // persistent storage there, so what the game committed survives a closed tab.
    void SetCommitListener(std::function<void()> listener) { onCommit_ = std::move(listener); }

    // True when backed by a file that opened; false for the in-memory store and for a file that
    // could not be opened at all (then every Save() fails and OpenError() says why).
    bool IsPersistent() const;
    const std::string& OpenError() const;
    const std::filesystem::path& File() const;
    bool HasUnsavedChanges() const;

private:
    bool Committed(bool ok, bool wrote);

    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::function<void()> onCommit_;
};

// $XDG_DATA_HOME/skybus, else $HOME/.local/share/skybus; empty when neither can be found.
std::filesystem::path DefaultDataDir();

// Creates the data folder if needed and opens dataDir/prefs.sqlite3 (the caller holds the
// folder's DataFolderLock, so no other copy of the game has it open). Returns nullptr, with the
// reason in *error, when the folder cannot be created or written or the file cannot be opened;
// a broken file is not such a failure (it is moved aside and the store starts empty).
std::unique_ptr<PreferenceStore> OpenPreferenceStore(const std::filesystem::path& dataDir,
                                                     std::string* error);

}  // namespace sky
