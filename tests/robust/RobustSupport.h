#pragma once
// Helpers for running the real game as a separate process and for looking at what it left on disk.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace robust {
namespace fs = std::filesystem;

using TempDir = sky::test::TempDir;

inline void WriteFile(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A running game process with its merged stdout/stderr going to a file.
struct Child {
    pid_t pid = -1;
    fs::path logFile;
    std::chrono::steady_clock::time_point started;

    bool Alive() const { return pid > 0; }
    std::string Output() const { return ReadFile(logFile); }
};

inline Child Spawn(const std::vector<std::string>& args, const fs::path& logFile) {
    Child c;
    c.logFile = logFile;
    c.started = std::chrono::steady_clock::now();
    std::vector<char*> argv;
    std::string exe = SKYBUS_BINARY;
    argv.push_back(exe.data());
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::string logPath = logFile.string();
    pid_t pid = fork();
    if (pid == 0) {
        // Only async-signal-safe calls until exec: other test threads may hold the allocator's lock.
        int fd = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
        }
        execv(exe.c_str(), argv.data());
        _exit(127);
    }
    c.pid = pid;
    return c;
}

struct Exit {
    bool exited = false;  // false: killed by a signal or timed out
    int code = -1;
    int signal = 0;
    bool timedOut = false;
    std::string output;
};

inline Exit Wait(Child& c, double timeoutSeconds) {
    Exit e;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    int status = 0;
    for (;;) {
        pid_t r = waitpid(c.pid, &status, WNOHANG);
        if (r == c.pid) break;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(c.pid, SIGKILL);
            waitpid(c.pid, &status, 0);
            e.timedOut = true;
            break;
        }
        usleep(2000);
    }
    c.pid = -1;
    if (WIFEXITED(status)) {
        e.exited = !e.timedOut;
        e.code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        e.signal = WTERMSIG(status);
    }
    e.output = c.Output();
    return e;
}

inline Exit RunGame(const std::vector<std::string>& args, const fs::path& logFile, double timeoutSeconds = 120) {
    Child c = Spawn(args, logFile);
    return Wait(c, timeoutSeconds);
}

// What a stored row looks like from outside: its type and its value as text.
struct Row {
    std::string type;
    std::string value;
    bool operator==(const Row&) const = default;
};
using Rows = std::map<std::string, Row>;

// Opens the store read-only with SQLite itself, the way a tool or the next start would see it.
// *error is set when the file cannot be read at all.
inline bool ReadStore(const fs::path& file, Rows* rows, std::string* integrity, std::string* error) {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    auto fail = [&](const std::string& what) {
        if (error) *error = what + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close(db);
        return false;
    };
    if (rc != SQLITE_OK) return fail("open");
    sqlite3_busy_timeout(db, 2000);
    sqlite3_stmt* st = nullptr;
    if (integrity) {
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) != SQLITE_OK) return fail("integrity");
        integrity->clear();
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) *integrity += reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE) return fail("integrity");
    }
    if (rows) {
        rows->clear();
        rc = sqlite3_prepare_v2(db, "SELECT key, type, CAST(value AS TEXT) FROM prefs", -1, &st, nullptr);
        if (rc != SQLITE_OK) {
            // A store that has not written its table yet is an empty store.
            std::string msg = sqlite3_errmsg(db);
            sqlite3_close(db);
            if (msg.find("no such table") != std::string::npos) return true;
            if (error) *error = "select: " + msg;
            return false;
        }
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            auto text = [&](int i) {
                auto* t = sqlite3_column_text(st, i);
                return std::string(t ? reinterpret_cast<const char*>(t) : "");
            };
            (*rows)[text(0)] = Row{text(1), text(2)};
        }
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE) return fail("select");
    }
    sqlite3_close(db);
    return true;
}

inline int IntOf(const Rows& rows, const std::string& key, int def = 0) {
    auto it = rows.find(key);
    return it == rows.end() || it->second.type != "int" ? def : std::stoi(it->second.value);
}

// A tiny memory file system, or an empty path when this process may not mount one.
struct TinyDisk {
    fs::path mountPoint;
    TempDir dir{"tinydisk"};
    explicit TinyDisk(const std::string& options) {
        if (!dir.path().empty() && mount("tmpfs", dir.path().c_str(), "tmpfs", 0, options.c_str()) == 0)
            mountPoint = dir.path();
    }
    ~TinyDisk() {
        if (!mountPoint.empty()) umount2(mountPoint.c_str(), MNT_DETACH);
    }
    bool ok() const { return !mountPoint.empty(); }
    // Writes a filler until the file system refuses; returns the filler's path.
    fs::path Fill() const {
        fs::path filler = mountPoint / "filler";
        FILE* f = std::fopen(filler.c_str(), "w");
        std::string block(4096, 'x');
        while (f && std::fwrite(block.data(), 1, block.size(), f) == block.size() && std::fflush(f) == 0) {
        }
        if (f) std::fclose(f);
        return filler;
    }
};

// The script that answers the first-start consent when the panel is up, then waits for the menu.
inline std::string ToMenuScript(bool firstStart) {
    std::string s;
    if (firstStart) s += "press LoadingGame.RelevantOrIrrelevantAds(ShowRelevant)\n";
    s += "waitfor scene MainMenu 30\n";
    return s;
}

}  // namespace robust
