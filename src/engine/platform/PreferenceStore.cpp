#include "engine/platform/PreferenceStore.h"

#include <fcntl.h>
#include <pwd.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <limits>
#include <unordered_map>
#include <unordered_set>
#include <variant>

#include "engine/platform/Log.h"

namespace sky {
namespace fs = std::filesystem;

namespace {

using Value = std::variant<int, float, std::string>;

// REAL cannot hold NaN (SQLite turns it into NULL, which the NOT NULL column rejects and which
// would fail every later Save), so NaN travels as this text under type 'float'.
constexpr const char* kNanText = "NaN";

constexpr const char* kCreateTable =
    "CREATE TABLE prefs(key TEXT PRIMARY KEY, type TEXT NOT NULL CHECK (type IN ('int','float','string')), "
    "value NOT NULL)";

// A long session without scene loads would otherwise grow the log without bound; past this many
// frames (~16 MB) Save() folds it back once, accepting one slow save per hour or so of play.
constexpr int kWalFrameLimit = 4096;

const char* TypeName(const Value& v) {
    switch (v.index()) {
        case 0: return "int";
        case 1: return "float";
        default: return "string";
    }
}

bool SameValue(const Value& a, const Value& b) {
    if (a.index() != b.index()) return false;
    if (a.index() == 1) {
        // Bit equality: -0.0 must replace 0.0, and a NaN rewrite is harmless.
        float x = std::get<1>(a), y = std::get<1>(b);
        return std::memcmp(&x, &y, sizeof x) == 0;
    }
    return a == b;
}

std::string UtcStamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
    return buf;
}

bool Exists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

fs::path WithSuffix(const fs::path& p, const char* suffix) {
    fs::path r = p;
    r += suffix;
    return r;
}

// How an attempt to open ended: usable, not a database we can use (move it aside), or a failure
// that says nothing about the file's contents (locked, I/O error), where moving it would be wrong.
enum class OpenResult { Ok, Broken, Failed };

// SQLite discards a log it finds beside a file shorter than one page before it reports anything,
// so such files are judged here, before SQLite sees them.
bool LooksBroken(const fs::path& file, std::string* why) {
    std::error_code ec;
    const bool present = Exists(file);
    auto size = present ? fs::file_size(file, ec) : 0;
    if (ec) return false;
    if (size == 0) {
        auto walSize = fs::file_size(WithSuffix(file, "-wal"), ec);
        if (!ec && walSize > 0) {
            *why = present ? "it is empty but a log of earlier saves lies beside it"
                           : "it is missing but a log of earlier saves lies where it should be";
            return true;
        }
        return false;
    }
    char header[16] = {};
    std::ifstream in(file, std::ios::binary);
    in.read(header, sizeof header);
    if (size < 512 || !in || std::memcmp(header, "SQLite format 3", 16) != 0) {
        *why = "file is not a database";
        return true;
    }
    return false;
}

// Our statements are fixed, so a plain SQLITE_ERROR while reading can only come from the file
// itself (a header SQLite refuses with "unsupported file format", a schema it cannot parse).
bool IsCorruptionCode(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_FORMAT ||
           primary == SQLITE_ERROR;
}

}  // namespace

struct PreferenceStore::Impl {
    fs::path file;
    sqlite3* db = nullptr;
    sqlite3_stmt* begin = nullptr;
    sqlite3_stmt* commit = nullptr;
    sqlite3_stmt* rollback = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* remove = nullptr;

    std::unordered_map<std::string, Value> values;
    // A dirty key absent from `values` is a pending delete.
    std::unordered_set<std::string> dirty;

    std::string openError;
    int loggedSaveFailure = 0;  // result code of the failure already logged; 0 while saves work
    int loggedCheckpointFailure = 0;
    int walFrames = 0;

    explicit Impl(fs::path f) : file(std::move(f)) {}

    ~Impl() { Close(); }

    void Close() {
        for (sqlite3_stmt** s : {&begin, &commit, &rollback, &upsert, &remove}) {
            sqlite3_finalize(*s);
            *s = nullptr;
        }
        if (db) sqlite3_close(db);
        db = nullptr;
        walFrames = 0;
    }

    std::string DbError(int rc) const {
        std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        if (msg.empty()) msg = sqlite3_errstr(rc);
        return msg;
    }

    bool Exec(const char* sql, int* rcOut = nullptr) {
        int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
        if (rcOut) *rcOut = rc;
        return rc == SQLITE_OK;
    }

    bool Prepare(const char* sql, sqlite3_stmt** stmt, int* rcOut) {
        *rcOut = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr);
        return *rcOut == SQLITE_OK;
    }

    // Runs a pragma that returns one text row and hands back that row ("" when none).
    int PragmaText(const char* sql, std::string* out) {
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
        if (rc != SQLITE_OK) return rc;
        out->clear();
        rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            if (auto* t = sqlite3_column_text(stmt, 0)) *out = reinterpret_cast<const char*>(t);
            rc = SQLITE_OK;
        } else if (rc == SQLITE_DONE) {
            rc = SQLITE_OK;
        }
        sqlite3_finalize(stmt);
        return rc;
    }

    static int OnWalCommit(void* self, sqlite3*, const char*, int frames) {
        static_cast<Impl*>(self)->walFrames = frames;
        return SQLITE_OK;
    }

    // An existing prefs table must look like ours; anything else in the file means it belongs to
    // something else and is not ours to write into.
    OpenResult CheckSchema(bool* empty, std::string* why) {
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v2(
            db, "SELECT type, name, sql FROM sqlite_schema WHERE name NOT LIKE 'sqlite\\_%' ESCAPE '\\'",
            -1, &stmt, nullptr);
        if (rc != SQLITE_OK) {
            *why = DbError(rc);
            return IsCorruptionCode(rc) ? OpenResult::Broken : OpenResult::Failed;
        }
        int objects = 0;
        bool prefsTable = false;
        bool sameSql = false;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            ++objects;
            auto* type = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            auto* name = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
            auto* sql = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2));
            if (type && name && std::strcmp(type, "table") == 0 && std::strcmp(name, "prefs") == 0) {
                prefsTable = true;
                // Same columns with another CHECK would load and then refuse every save.
                sameSql = sql && std::strcmp(sql, kCreateTable) == 0;
            }
        }
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE) {
            *why = DbError(rc);
            return IsCorruptionCode(rc) ? OpenResult::Broken : OpenResult::Failed;
        }
        if (objects == 0) {
            *empty = true;
            return OpenResult::Ok;
        }
        if (objects != 1 || !prefsTable) {
            *why = "it holds other tables than the preferences table";
            return OpenResult::Broken;
        }
        rc = sqlite3_prepare_v2(db, "SELECT name, type, \"notnull\", pk FROM pragma_table_info('prefs')",
                                -1, &stmt, nullptr);
        if (rc != SQLITE_OK) {
            *why = DbError(rc);
            return OpenResult::Failed;
        }
        std::string shape;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            auto* name = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            auto* type = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
            std::string declared = type ? type : "";
            for (char& c : declared) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            shape += std::string(name ? name : "") + ":" + declared + ":" +
                     std::to_string(sqlite3_column_int(stmt, 2)) + ":" +
                     std::to_string(sqlite3_column_int(stmt, 3)) + ";";
        }
        sqlite3_finalize(stmt);
        if (shape != "key:TEXT:0:1;type:TEXT:1:0;value::1:0;" || !sameSql) {
            *why = "its preferences table has another layout";
            return OpenResult::Broken;
        }
        return OpenResult::Ok;
    }

    // Rows that do not decode are skipped, so a hand-edited or half-written value reads as the
    // caller's default instead of taking the whole store down.
    OpenResult Load(std::string* why) {
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v2(db, "SELECT key, type, value FROM prefs", -1, &stmt, nullptr);
        if (rc != SQLITE_OK) {
            *why = DbError(rc);
            return IsCorruptionCode(rc) ? OpenResult::Broken : OpenResult::Failed;
        }
        int skipped = 0;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            if (sqlite3_column_type(stmt, 0) != SQLITE_TEXT || sqlite3_column_type(stmt, 1) != SQLITE_TEXT) {
                ++skipped;
                continue;
            }
            std::string key(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
                            static_cast<size_t>(sqlite3_column_bytes(stmt, 0)));
            std::string type = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
            int storage = sqlite3_column_type(stmt, 2);
            if (type == "int" && storage == SQLITE_INTEGER) {
                sqlite3_int64 v = sqlite3_column_int64(stmt, 2);
                if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
                    ++skipped;
                    continue;
                }
                values[std::move(key)] = static_cast<int>(v);
            } else if (type == "float" && (storage == SQLITE_FLOAT || storage == SQLITE_INTEGER)) {
                double v = sqlite3_column_double(stmt, 2);
                if (std::isfinite(v) && std::fabs(v) > FLT_MAX) {
                    ++skipped;
                    continue;
                }
                values[std::move(key)] = static_cast<float>(v);
            } else if (type == "float" && storage == SQLITE_TEXT &&
                       std::strcmp(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2)), kNanText) == 0) {
                values[std::move(key)] = std::numeric_limits<float>::quiet_NaN();
            } else if (type == "string" && storage == SQLITE_TEXT) {
                values[std::move(key)] = std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2)),
                                                     static_cast<size_t>(sqlite3_column_bytes(stmt, 2)));
            } else {
                ++skipped;
            }
        }
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE) {
            values.clear();
            *why = DbError(rc);
            return IsCorruptionCode(rc) ? OpenResult::Broken : OpenResult::Failed;
        }
        if (skipped > 0)
            Log("preferences: ignored " + std::to_string(skipped) + " stored value(s) of the wrong type in " +
                file.string());
        return OpenResult::Ok;
    }

    OpenResult TryOpen(std::string* why) {
        int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                 nullptr);
        if (rc != SQLITE_OK) {
            *why = DbError(rc);
            return IsCorruptionCode(rc) ? OpenResult::Broken : OpenResult::Failed;
        }
        sqlite3_extended_result_codes(db, 1);
        // Another copy of the game writing at the same moment is rare; a short wait beats failing.
        sqlite3_busy_timeout(db, 100);

        std::string text;
        // The full check, not quick_check: an index that disagrees with its table passes the quick
        // one, reads fine and then fails every save with "malformed". The table is tiny.
        rc = PragmaText("PRAGMA integrity_check", &text);
        if (rc != SQLITE_OK) {
            *why = DbError(rc);
            return IsCorruptionCode(rc) ? OpenResult::Broken : OpenResult::Failed;
        }
        if (text != "ok") {
            *why = "integrity check failed: " + text;
            return OpenResult::Broken;
        }
        // Only reads until the file is known to be ours: a database that is moved aside must
        // leave byte for byte as it came.
        // A header whose write version SQLite does not know opens read-only even though the file
        // is writable; every save would then fail for good.
        if (sqlite3_db_readonly(db, "main") == 1 && ::access(file.c_str(), W_OK) == 0) {
            *why = "its header does not allow writing";
            return OpenResult::Broken;
        }
        bool empty = false;
        if (OpenResult r = CheckSchema(&empty, why); r != OpenResult::Ok) return r;
        if (!empty) {
            if (OpenResult r = Load(why); r != OpenResult::Ok) return r;
        }

        // A read-only file still loads; its saves then fail loudly instead of the game refusing
        // to start, so these pragmas are allowed to fail.
        PragmaText("PRAGMA journal_mode=WAL", &text);
        Exec("PRAGMA synchronous=NORMAL");
        Exec("PRAGMA wal_autocheckpoint=0");
        sqlite3_wal_hook(db, &Impl::OnWalCommit, this);
        if (empty && !Exec(kCreateTable, &rc)) {
            *why = "cannot create the table: " + DbError(rc);
            return OpenResult::Failed;
        }

        if (!Prepare("BEGIN IMMEDIATE", &begin, &rc) || !Prepare("COMMIT", &commit, &rc) ||
            !Prepare("ROLLBACK", &rollback, &rc) ||
            !Prepare("INSERT INTO prefs(key, type, value) VALUES (?1, ?2, ?3) "
                     "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value",
                     &upsert, &rc) ||
            !Prepare("DELETE FROM prefs WHERE key = ?1", &remove, &rc)) {
            *why = DbError(rc);
            return OpenResult::Failed;
        }
        return OpenResult::Ok;
    }

    // The broken file and its log travel together under one new name, so the pair can still be
    // opened for a look; a stale log left beside a fresh database would be replayed into it.
    bool MoveAside(std::string* movedTo, std::string* why) {
        fs::path base = WithSuffix(file, (".broken-" + UtcStamp()).c_str());
        fs::path target = base;
        for (int n = 2; Exists(target) || Exists(WithSuffix(target, "-wal")) || Exists(WithSuffix(target, "-shm"));
             ++n)
            target = WithSuffix(base, ("." + std::to_string(n)).c_str());
        std::error_code ec;
        if (Exists(file)) fs::rename(file, target, ec);
        if (ec) {
            *why = ec.message();
            return false;
        }
        for (const char* suffix : {"-wal", "-shm", "-journal"}) {
            fs::path side = WithSuffix(file, suffix);
            if (!Exists(side)) continue;
            fs::rename(side, WithSuffix(target, suffix), ec);
            if (ec) {
                *why = "moved the file but not " + side.string() + ": " + ec.message();
                return false;
            }
        }
        *movedTo = target.string();
        return true;
    }

    void Open() {
        if (file.empty()) return;
        std::string why;
        OpenResult result;
        std::error_code ec;
        auto st = fs::status(file, ec);
        // A directory or a pipe where the file should be: SQLite would fail or block on it.
        if (fs::exists(st) && !fs::is_regular_file(st)) {
            why = "it is not a regular file";
            result = OpenResult::Broken;
        } else if (LooksBroken(file, &why)) {
            result = OpenResult::Broken;
        } else {
            result = TryOpen(&why);
        }
        if (result == OpenResult::Broken) {
            Close();
            values.clear();
            std::string movedTo, moveWhy;
            if (!MoveAside(&movedTo, &moveWhy)) {
                openError = file.string() + " is not a valid preference database (" + why +
                            ") and could not be moved aside: " + moveWhy;
                Log("preferences: " + openError + "; nothing will be saved");
                return;
            }
            Log("preferences: " + file.string() + " is not a valid preference database (" + why + "); moved it to " +
                movedTo + " and started with empty preferences");
            result = TryOpen(&why);
        }
        if (result != OpenResult::Ok) {
            Close();
            values.clear();
            openError = "cannot open " + file.string() + ": " + why;
            Log("preferences: " + openError + "; nothing will be saved");
        }
    }

    void Set(const std::string& key, Value v) {
        auto it = values.find(key);
        if (it != values.end() && SameValue(it->second, v)) return;
        values[key] = std::move(v);
        dirty.insert(key);
    }

    // Write failures repeat on every save (the counter flushes each second), so each cause is
    // logged once until a save gets through again.
    bool SaveFailed(int rc, const std::string& cause) {
        if (rc != loggedSaveFailure || loggedSaveFailure == 0) {
            Log("preferences: could not save " + std::to_string(dirty.size()) + " changed key(s) to " +
                file.string() + ": " + cause + "; keeping them in memory and retrying on the next save");
            loggedSaveFailure = rc == 0 ? -1 : rc;
        }
        return false;
    }

    int WriteOne(const std::string& key) {
        auto it = values.find(key);
        sqlite3_stmt* stmt = it == values.end() ? remove : upsert;
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        if (it != values.end()) {
            const Value& v = it->second;
            sqlite3_bind_text(stmt, 2, TypeName(v), -1, SQLITE_STATIC);
            if (auto* i = std::get_if<int>(&v)) {
                sqlite3_bind_int(stmt, 3, *i);
            } else if (auto* f = std::get_if<float>(&v)) {
                if (std::isnan(*f))
                    sqlite3_bind_text(stmt, 3, kNanText, -1, SQLITE_STATIC);
                else
                    sqlite3_bind_double(stmt, 3, *f);
            } else {
                const auto& s = std::get<std::string>(v);
                sqlite3_bind_text(stmt, 3, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
            }
        }
        int rc = sqlite3_step(stmt);
        sqlite3_reset(stmt);
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    }

    bool Save() {
        if (dirty.empty()) return true;
        if (file.empty()) {
            dirty.clear();
            return true;
        }
        if (!db) return SaveFailed(-1, openError);
        int rc = sqlite3_step(begin);
        sqlite3_reset(begin);
        if (rc != SQLITE_DONE) return SaveFailed(rc, DbError(rc));
        for (const std::string& key : dirty) {
            rc = WriteOne(key);
            if (rc != SQLITE_OK) break;
        }
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(commit);
            sqlite3_reset(commit);
            rc = rc == SQLITE_DONE ? SQLITE_OK : rc;
        }
        if (rc != SQLITE_OK) {
            std::string cause = DbError(rc);
            // SQLite may already have rolled back on its own (disk full); only a live transaction
            // needs it, and the file then still holds the last good save.
            if (!sqlite3_get_autocommit(db)) {
                sqlite3_step(rollback);
                sqlite3_reset(rollback);
            }
            return SaveFailed(rc, cause);
        }
        dirty.clear();
        if (loggedSaveFailure != 0) {
            Log("preferences: saving to " + file.string() + " works again");
            loggedSaveFailure = 0;
        }
        if (walFrames > kWalFrameLimit) Checkpoint(SQLITE_CHECKPOINT_PASSIVE);
        return true;
    }

    bool Checkpoint(int mode) {
        if (!db) return file.empty();
        int rc = sqlite3_wal_checkpoint_v2(db, "main", mode, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            if (rc != loggedCheckpointFailure)
                Log("preferences: checkpoint of " + file.string() + " failed: " + DbError(rc));
            loggedCheckpointFailure = rc;
            return false;
        }
        loggedCheckpointFailure = 0;
        walFrames = 0;
        return true;
    }
};

PreferenceStore::PreferenceStore(const fs::path& file) : impl_(std::make_unique<Impl>(file)) { impl_->Open(); }

PreferenceStore::~PreferenceStore() {
    if (impl_->db && !impl_->dirty.empty()) impl_->Save();
}

int PreferenceStore::GetInt(const std::string& key, int def) const {
    auto it = impl_->values.find(key);
    if (it == impl_->values.end()) return def;
    auto* v = std::get_if<int>(&it->second);
    return v ? *v : def;
}

float PreferenceStore::GetFloat(const std::string& key, float def) const {
    auto it = impl_->values.find(key);
    if (it == impl_->values.end()) return def;
    auto* v = std::get_if<float>(&it->second);
    return v ? *v : def;
}

std::string PreferenceStore::GetString(const std::string& key, const std::string& def) const {
    auto it = impl_->values.find(key);
    if (it == impl_->values.end()) return def;
    auto* v = std::get_if<std::string>(&it->second);
    return v ? *v : def;
}

void PreferenceStore::SetInt(const std::string& key, int value) { impl_->Set(key, value); }
void PreferenceStore::SetFloat(const std::string& key, float value) { impl_->Set(key, value); }
void PreferenceStore::SetString(const std::string& key, const std::string& value) { impl_->Set(key, value); }

bool PreferenceStore::HasKey(const std::string& key) const { return impl_->values.count(key) > 0; }

void PreferenceStore::DeleteKey(const std::string& key) {
    impl_->values.erase(key);
    // Marked even when absent here: a row the loader skipped as undecodable is still on disk.
    impl_->dirty.insert(key);
}

bool PreferenceStore::Save() { return impl_->Save(); }
bool PreferenceStore::Checkpoint() { return impl_->Checkpoint(SQLITE_CHECKPOINT_TRUNCATE); }
bool PreferenceStore::IsPersistent() const { return impl_->db != nullptr; }
const std::string& PreferenceStore::OpenError() const { return impl_->openError; }
const fs::path& PreferenceStore::File() const { return impl_->file; }
bool PreferenceStore::HasUnsavedChanges() const { return !impl_->dirty.empty(); }

fs::path DefaultDataDir() {
    // Relative values are to be ignored, or the folder would move with the working directory.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') return fs::path(xdg) / "skybus";
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') {
        const passwd* pw = getpwuid(getuid());
        home = pw && pw->pw_dir && pw->pw_dir[0] == '/' ? pw->pw_dir : nullptr;
    }
    if (!home) return {};
    return fs::path(home) / ".local" / "share" / "skybus";
}

std::unique_ptr<PreferenceStore> OpenPreferenceStore(const fs::path& dataDir, std::string* error) {
    auto fail = [&](std::string message) -> std::unique_ptr<PreferenceStore> {
        if (error) *error = std::move(message);
        return nullptr;
    };
    if (dataDir.empty()) return fail("no data folder: neither XDG_DATA_HOME nor HOME is set; use --data-dir DIR");
    std::error_code ec;
    fs::create_directories(dataDir, ec);
    if (ec) return fail("cannot create the data folder " + dataDir.string() + ": " + ec.message());
    if (!fs::is_directory(dataDir, ec)) return fail("the data folder " + dataDir.string() + " is not a folder");
    // Permission bits say nothing for root or on a read-only mount; only a real write tells.
    fs::path probe = dataDir / (".write-test-" + std::to_string(getpid()));
    int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return fail("cannot write in the data folder " + dataDir.string() + ": " + std::strerror(errno));
    ::close(fd);
    ::unlink(probe.c_str());

    auto store = std::make_unique<PreferenceStore>(dataDir / kPreferenceFileName);
    if (!store->IsPersistent()) return fail(store->OpenError());
    if (error) error->clear();
    return store;
}

}  // namespace sky
