#include "engine/platform/PreferenceStore.h"

#include <fcntl.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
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

#include "engine/platform/DataFolderLock.h"
#include "engine/platform/Log.h"
#include "engine/platform/MoveAside.h"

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

// How long opening waits for another program that holds the file locked.
constexpr int kOpenPatienceMs = 3000;

// How often a frame tries again while another program keeps the store locked.
constexpr auto kRetryInterval = std::chrono::milliseconds(250);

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

uint32_t BigEndian32(const unsigned char* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// Reads the first bytes of a file that lstat already found to be a plain one; never blocks, even
// if it was swapped for a pipe in between.
bool ReadHead(const fs::path& p, unsigned char* out, size_t n) {
    int fd = ::open(p.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::pread(fd, out, n, 0) == static_cast<ssize_t>(n);
    ::close(fd);
    return ok;
}

// The database's page size from its header; 0 when it cannot be read.
uint32_t DatabasePageSize(const fs::path& file) {
    unsigned char h[18];
    if (!ReadHead(file, h, sizeof h)) return 0;
    uint32_t size = (uint32_t{h[16]} << 8) | h[17];
    return size == 1 ? 65536 : size;
}

std::string KindOf(const struct stat& st) {
    if (S_ISDIR(st.st_mode)) return "it is a directory";
    if (S_ISLNK(st.st_mode)) return "it is a symbolic link";
    if (S_ISFIFO(st.st_mode)) return "it is a named pipe";
    if (S_ISSOCK(st.st_mode)) return "it is a socket";
    return "it is a device";
}

// A write-ahead log SQLite would replay: its header must be a log header with an intact checksum
// and the store's page size. Returns what is wrong, or "" when the header fits.
std::string JudgeWalHeader(const fs::path& wal, uint32_t pageSize) {
    unsigned char h[32];
    if (!ReadHead(wal, h, sizeof h)) return "it is too short to be a database log";
    uint32_t magic = BigEndian32(h);
    if ((magic & 0xFFFFFFFEu) != 0x377f0682u) return "it is not a database log";
    const bool bigEndian = magic & 1;
    uint32_t s0 = 0, s1 = 0;
    for (int i = 0; i < 24; i += 8) {
        auto word = [&](int at) {
            uint32_t be = BigEndian32(h + at);
            return bigEndian ? be : __builtin_bswap32(be);
        };
        s0 += word(i) + s1;
        s1 += word(i + 4) + s0;
    }
    if (s0 != BigEndian32(h + 24) || s1 != BigEndian32(h + 28)) return "its header is damaged";
    uint32_t logPage = BigEndian32(h + 8);
    if (logPage != pageSize)
        return "its pages are " + std::to_string(logPage) + " bytes, the store's " + std::to_string(pageSize);
    return {};
}

// The same for a rollback journal, which SQLite would play back into the file when it opens it.
std::string JudgeJournalHeader(const fs::path& journal, uint32_t pageSize) {
    static const unsigned char kMagic[8] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};
    unsigned char h[28];
    if (!ReadHead(journal, h, sizeof h)) return "it is too short to be a journal";
    if (std::memcmp(h, kMagic, sizeof kMagic) != 0) return "it is not a journal";
    uint32_t page = BigEndian32(h + 24);
    if (page != pageSize)
        return "its pages are " + std::to_string(page) + " bytes, the store's " + std::to_string(pageSize);
    return {};
}

// Copies a plain file for a trial run, refusing anything larger than a store's log can get.
bool CopyForTrial(const fs::path& from, const fs::path& to, std::string* why) {
    constexpr off_t kLimit = off_t{256} << 20;
    int fd = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *why = std::string("cannot read it: ") + std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kLimit) {
        ::close(fd);
        *why = "it is far larger than any log of this store";
        return false;
    }
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    char buf[65536];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) out.write(buf, n);
    ::close(fd);
    out.close();
    if (n < 0 || !out) {
        *why = "cannot copy it for a look";
        return false;
    }
    return true;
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
    bool trial = false;  // a scratch copy opened to judge the files beside the store: says nothing
    bool lastSaveFailed = false;
    std::string lastSaveError;
    std::chrono::steady_clock::time_point lastAttempt{};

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

    // An existing prefs table must be one the game can read and write: the columns key, type and
    // value, the key unique, and nothing that turns a value into another type on the way in. How
    // its CREATE statement is spelt (spacing, quotes, missing NOT NULL or CHECK) does not matter.
    // Anything else in the file beside its indexes means it belongs to something else.
    OpenResult CheckSchema(bool* empty, bool* needsTightening, std::string* why) {
        *needsTightening = false;
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v2(
            db, "SELECT type, name, tbl_name, sql FROM sqlite_schema WHERE name NOT LIKE 'sqlite\\_%' ESCAPE '\\'",
            -1, &stmt, nullptr);
        if (rc != SQLITE_OK) {
            *why = DbError(rc);
            return IsCorruptionCode(rc) ? OpenResult::Broken : OpenResult::Failed;
        }
        int objects = 0;
        bool prefsTable = false;
        bool foreign = false;
        bool canonical = false;
        auto text = [&](int c) {
            auto* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
            return std::string(t ? t : "");
        };
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            ++objects;
            std::string type = text(0), name = text(1), table = text(2);
            if (type == "table" && name == "prefs") {
                prefsTable = true;
                canonical = text(3) == kCreateTable;
            } else if (!(type == "index" && table == "prefs")) {
                foreign = true;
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
        if (!prefsTable || foreign) {
            *why = "it holds other tables than the preferences table";
            return OpenResult::Broken;
        }
        if (canonical) return OpenResult::Ok;

        rc = sqlite3_prepare_v2(db, "SELECT lower(name), upper(type), pk FROM pragma_table_info('prefs')", -1, &stmt,
                                nullptr);
        if (rc != SQLITE_OK) {
            *why = DbError(rc);
            return OpenResult::Failed;
        }
        std::string columns;
        bool convertsValues = false;
        int keys = 0;
        bool keyIsKey = false;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            std::string name = text(0), declared = text(1);
            int pk = sqlite3_column_int(stmt, 2);
            columns += name + ";";
            keys += pk > 0;
            if (name == "key") keyIsKey = pk > 0;
            // SQLite's affinity rules: only TEXT (or none) keeps the text we bind as text, and only
            // none keeps each value in the type we bind it with.
            bool textual = declared.find("CHAR") != std::string::npos || declared.find("CLOB") != std::string::npos ||
                           declared.find("TEXT") != std::string::npos;
            bool none = declared.empty() || declared == "BLOB";
            if (name == "value" ? !none : !(textual || none)) convertsValues = true;
        }
        sqlite3_finalize(stmt);
        if (columns != "key;type;value;" || keys != 1 || !keyIsKey) {
            *why = "its preferences table has another layout";
            return OpenResult::Broken;
        }
        *needsTightening = convertsValues || !WritesFit();
        return OpenResult::Ok;
    }

    // Tries one value of each kind inside a savepoint that is always undone, so a constraint of
    // someone else's making that would refuse our saves shows up now.
    bool WritesFit() {
        if (sqlite3_db_readonly(db, "main") == 1) return true;  // its saves fail loudly anyway
        if (!Exec("SAVEPOINT fit")) return true;                // locked: the saves will tell
        bool fits = Exec("INSERT INTO prefs(key, type, value) VALUES "
                         "(char(1) || 'i', 'int', 1), (char(1) || 'f', 'float', 0.5), "
                         "(char(1) || 'n', 'float', 'NaN'), (char(1) || 's', 'string', 'text') "
                         "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value");
        Exec("ROLLBACK TO fit");
        Exec("RELEASE fit");
        return fits;
    }

    // Rebuilds the table in our own form, after keeping a copy of the store as it was. Rows the
    // stricter table refuses could not be read anyway; the copy still has them.
    bool Tighten(std::string* why) {
        fs::path copy = WithSuffix(file, (".before-repair-" + UtcStamp()).c_str());
        for (int n = 2; Exists(copy); ++n) copy = WithSuffix(file, (".before-repair-" + UtcStamp() + "." + std::to_string(n)).c_str());
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v2(db, "VACUUM INTO ?1", -1, &stmt, nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_bind_text(stmt, 1, copy.c_str(), -1, SQLITE_TRANSIENT);
            rc = sqlite3_step(stmt) == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(db);
        }
        sqlite3_finalize(stmt);
        if (rc != SQLITE_OK) {
            *why = "cannot keep a copy before the repair: " + DbError(rc);
            return false;
        }
        std::string rebuild = std::string("BEGIN IMMEDIATE; ALTER TABLE prefs RENAME TO prefs_before_repair; ") +
                              kCreateTable +
                              "; INSERT OR IGNORE INTO prefs(key, type, value) SELECT key, type, value FROM "
                              "prefs_before_repair; DROP TABLE prefs_before_repair; COMMIT";
        if (!Exec(rebuild.c_str(), &rc)) {
            *why = DbError(rc);
            if (!sqlite3_get_autocommit(db)) Exec("ROLLBACK");
            return false;
        }
        Log("preferences: rebuilt the table in " + file.string() +
            " so that every value can be saved; the store as it was is kept in " + copy.string());
        return true;
    }

    // A stored (type, value) pair as the game reads it; false for a row of the wrong shape.
    static bool Decode(sqlite3_stmt* stmt, int typeColumn, Value* out) {
        const int vc = typeColumn + 1;
        if (sqlite3_column_type(stmt, typeColumn) != SQLITE_TEXT) return false;
        std::string type = reinterpret_cast<const char*>(sqlite3_column_text(stmt, typeColumn));
        int storage = sqlite3_column_type(stmt, vc);
        if (type == "int" && storage == SQLITE_INTEGER) {
            sqlite3_int64 v = sqlite3_column_int64(stmt, vc);
            if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
            *out = static_cast<int>(v);
        } else if (type == "float" && (storage == SQLITE_FLOAT || storage == SQLITE_INTEGER)) {
            double v = sqlite3_column_double(stmt, vc);
            if (std::isfinite(v) && std::fabs(v) > FLT_MAX) return false;
            *out = static_cast<float>(v);
        } else if (type == "float" && storage == SQLITE_TEXT &&
                   std::strcmp(reinterpret_cast<const char*>(sqlite3_column_text(stmt, vc)), kNanText) == 0) {
            *out = std::numeric_limits<float>::quiet_NaN();
        } else if (type == "string" && storage == SQLITE_TEXT) {
            *out = std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, vc)),
                               static_cast<size_t>(sqlite3_column_bytes(stmt, vc)));
        } else {
            return false;
        }
        return true;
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
            Value v;
            if (sqlite3_column_type(stmt, 0) != SQLITE_TEXT || !Decode(stmt, 1, &v)) {
                ++skipped;
                continue;
            }
            values[std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
                               static_cast<size_t>(sqlite3_column_bytes(stmt, 0)))] = std::move(v);
        }
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE) {
            values.clear();
            *why = DbError(rc);
            return IsCorruptionCode(rc) ? OpenResult::Broken : OpenResult::Failed;
        }
        if (skipped > 0 && !trial)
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
        // Opening happens before the first frame (or on its own thread), so it may wait a while
        // for another program that holds the file; saves later never wait (see Save).
        sqlite3_busy_timeout(db, kOpenPatienceMs);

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
        bool empty = false, tighten = false;
        if (OpenResult r = CheckSchema(&empty, &tighten, why); r != OpenResult::Ok) return r;
        if (tighten) {
            std::string tightenWhy;
            if (!Tighten(&tightenWhy))
                Log("preferences: " + file.string() + " has a table that may refuse some saves, and repairing it failed: " +
                    tightenWhy);
        }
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
        sqlite3_busy_timeout(db, 0);
        return OpenResult::Ok;
    }

    // The broken file and its log travel together under one new name, so the pair can still be
    // opened for a look; a stale log left beside a fresh database would be replayed into it.
    bool MoveAside(std::string* movedTo, std::string* why) {
        const char* const kSides[] = {"-wal", "-shm", "-journal"};
        fs::path base = WithSuffix(file, (".broken-" + UtcStamp()).c_str());
        fs::path target = base;
        auto taken = [&] {
            if (Exists(target)) return true;
            for (const char* side : kSides)
                if (Exists(WithSuffix(target, side))) return true;
            return false;
        };
        for (int n = 2; taken(); ++n) target = WithSuffix(base, ("." + std::to_string(n)).c_str());
        if (Exists(file) && !RenameNoReplace(file, target, why)) return false;
        for (const char* suffix : kSides) {
            fs::path side = WithSuffix(file, suffix);
            if (!Exists(side)) continue;
            std::string sideWhy;
            if (!RenameNoReplace(side, WithSuffix(target, suffix), &sideWhy)) {
                *why = "moved the file but not " + side.string() + ": " + sideWhy;
                return false;
            }
        }
        *movedTo = target.string();
        return true;
    }

    // Opens copies of the store, and of one file beside it when `suffix` is set, in a scratch
    // folder: does that read as a healthy store of ours? The originals are only ever read.
    bool TrialOpens(const char* suffix, std::string* why) {
        std::string scratch = (fs::temp_directory_path() / "skybus-trial-XXXXXX").string();
        if (!mkdtemp(scratch.data())) {
            *why = "no scratch folder for a look";
            return false;
        }
        fs::path copy = fs::path(scratch) / kPreferenceFileName;
        bool ok = CopyForTrial(file, copy, why) && (!suffix || CopyForTrial(WithSuffix(file, suffix),
                                                                             WithSuffix(copy, suffix), why));
        if (ok) {
            Impl probe(copy);
            probe.trial = true;
            ok = probe.TryOpen(why) == OpenResult::Ok;
        }
        std::error_code ec;
        fs::remove_all(scratch, ec);
        return ok;
    }

    enum class Neighbours { Fine, StoreBroken, Blocked };

    // SQLite reads a journal, a log and an index beside the store, and replays the first two into
    // it without asking whose they are. Each one is looked at here first: a stranger (another
    // database's log, a directory, a pipe, a link) is moved aside untouched, so nothing of the
    // player's file is overwritten and opening never waits on a special file.
    Neighbours CheckNeighbours(std::string* why) {
        struct stat dbStat {};
        const bool haveDb = ::stat(file.c_str(), &dbStat) == 0 && S_ISREG(dbStat.st_mode) && dbStat.st_size > 0;
        const uint32_t pageSize = haveDb ? DatabasePageSize(file) : 0;
        for (const char* suffix : {"-journal", "-wal", "-shm"}) {
            fs::path side = WithSuffix(file, suffix);
            struct stat st {};
            if (::lstat(side.c_str(), &st) != 0) continue;
            std::string problem;
            if (!S_ISREG(st.st_mode)) {
                problem = KindOf(st);
            } else if (st.st_size == 0 || std::strcmp(suffix, "-shm") == 0) {
                continue;  // nothing to replay; SQLite rebuilds the index from the log
            } else if (!haveDb) {
                problem = "there is no store beside it for it to belong to";
            } else {
                problem = std::strcmp(suffix, "-wal") == 0 ? JudgeWalHeader(side, pageSize)
                                                          : JudgeJournalHeader(side, pageSize);
                std::string trialWhy;
                if (problem.empty() && !TrialOpens(suffix, &trialWhy)) {
                    std::string aloneWhy;
                    if (!TrialOpens(nullptr, &aloneWhy)) {
                        *why = "it does not read as a store with or without " + side.filename().string() + " (" +
                               aloneWhy + ")";
                        return Neighbours::StoreBroken;
                    }
                    problem = "replaying it would damage the store: " + trialWhy;
                }
            }
            if (problem.empty()) continue;
            std::string moveWhy;
            fs::path moved = sky::MoveAside(side, "foreign", &moveWhy);
            if (moved.empty()) {
                *why = side.string() + " does not belong to the store (" + problem +
                       ") and could not be moved aside: " + moveWhy;
                return Neighbours::Blocked;
            }
            Log("preferences: " + side.string() + " does not belong to the store (" + problem + "); moved it to " +
                moved.string() + " untouched");
        }
        return Neighbours::Fine;
    }

    void Open() {
        if (file.empty()) return;
        std::string why;
        OpenResult result = OpenResult::Failed;
        std::error_code ec;
        auto st = fs::status(file, ec);
        // A directory or a pipe where the file should be: SQLite would fail or block on it.
        if (fs::exists(st) && !fs::is_regular_file(st)) {
            why = "it is not a regular file";
            result = OpenResult::Broken;
        } else if (LooksBroken(file, &why)) {
            result = OpenResult::Broken;
        } else {
            switch (CheckNeighbours(&why)) {
                case Neighbours::Fine: result = TryOpen(&why); break;
                case Neighbours::StoreBroken: result = OpenResult::Broken; break;
                case Neighbours::Blocked:
                    openError = why;
                    Log("preferences: " + openError + "; nothing will be saved");
                    return;
            }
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
            if (why == sqlite3_errstr(SQLITE_BUSY)) why = "another program keeps it locked";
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
        lastSaveFailed = true;
        lastSaveError = cause;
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
        lastAttempt = std::chrono::steady_clock::now();
        int rc = sqlite3_step(begin);
        sqlite3_reset(begin);
        if ((rc & 0xff) == SQLITE_BUSY) return SaveFailed(rc, "another program keeps it locked");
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
        lastSaveFailed = false;
        lastSaveError.clear();
        if (loggedSaveFailure != 0) {
            Log("preferences: saving to " + file.string() + " works again");
            loggedSaveFailure = 0;
        }
        if (walFrames > kWalFrameLimit) Checkpoint(SQLITE_CHECKPOINT_PASSIVE);
        return true;
    }

    // Waits up to `patience` for a lock held by another program instead of failing at once.
    bool SavePatiently(int patienceMs) {
        if (!db || dirty.empty()) return Save();
        sqlite3_busy_timeout(db, patienceMs);
        bool ok = Save();
        sqlite3_busy_timeout(db, 0);
        return ok;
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

bool PreferenceStore::Save() {
    const bool changes = !impl_->dirty.empty();
    return Committed(impl_->Save(), changes);
}

bool PreferenceStore::Committed(bool ok, bool wrote) {
    // Only a store on a file that took a write has anything to hand on.
    if (ok && wrote && onCommit_ && impl_->db) onCommit_();
    return ok;
}

void PreferenceStore::RetryFailedSave() {
    if (!impl_->lastSaveFailed || impl_->dirty.empty() || !impl_->db) return;
    if (std::chrono::steady_clock::now() - impl_->lastAttempt < kRetryInterval) return;
    Committed(impl_->Save(), true);
}

bool PreferenceStore::SaveWaiting(std::chrono::milliseconds patience) {
    const bool changes = !impl_->dirty.empty();
    return Committed(impl_->SavePatiently(static_cast<int>(patience.count())), changes);
}

std::vector<std::string> PreferenceStore::UnsavedKeys() const {
    std::vector<std::string> keys(impl_->dirty.begin(), impl_->dirty.end());
    std::sort(keys.begin(), keys.end());
    return keys;
}

const std::string& PreferenceStore::SaveError() const { return impl_->lastSaveError; }

bool PreferenceStore::IsUnsaved(const std::string& key) const { return impl_->dirty.count(key) > 0; }

bool PreferenceStore::ReadCommitted(const std::string& key, std::optional<StoredValue>* out,
                                    std::string* error) const {
    out->reset();
    Value v;
    if (impl_->file.empty()) {
        auto it = impl_->values.find(key);
        if (it == impl_->values.end()) return true;
        v = it->second;
    } else {
        if (!impl_->db) {
            if (error) *error = impl_->openError;
            return false;
        }
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v2(impl_->db, "SELECT type, value FROM prefs WHERE key = ?1", -1, &stmt, nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
            rc = sqlite3_step(stmt);
        }
        bool found = rc == SQLITE_ROW && Impl::Decode(stmt, 0, &v);
        bool readable = rc == SQLITE_ROW || rc == SQLITE_DONE;
        if (!readable && error) *error = impl_->DbError(rc);
        sqlite3_finalize(stmt);
        if (!readable) return false;
        if (!found) return true;
    }
    StoredValue sv;
    if (auto* i = std::get_if<int>(&v)) {
        sv.kind = StoredValue::Kind::Int;
        sv.i = *i;
    } else if (auto* f = std::get_if<float>(&v)) {
        sv.kind = StoredValue::Kind::Float;
        sv.f = *f;
    } else {
        sv.kind = StoredValue::Kind::String;
        sv.s = std::get<std::string>(v);
    }
    *out = std::move(sv);
    return true;
}
bool PreferenceStore::Checkpoint() { return Committed(impl_->Checkpoint(SQLITE_CHECKPOINT_TRUNCATE), true); }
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
    std::string why;
    if (!PrepareDataFolder(dataDir, &why)) return fail(why);
    // Permission bits say nothing for root or on a read-only mount; only a real write tells. The
    // name is a fresh random one each time, so a file left by an earlier run (or by a process with
    // the same pid in another container) never stands in the way.
    std::string probe = (dataDir / ".write-test-XXXXXX").string();
    int fd = ::mkostemp(probe.data(), O_CLOEXEC);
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
