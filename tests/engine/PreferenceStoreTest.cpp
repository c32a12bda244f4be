/*
 * Checks a key-value store that answers from memory and writes its pending changes to one SQLite
 * file. A typical test sets values, saves, lets the store close at the end of a scope, then reads
 * the file back through a second store or with plain SQL. Other tests damage the file, put strange
 * files beside it, kill the process, fill the disk or hold a lock, and then check what was kept,
 * logged or moved aside. The fixture's log capture adds up over a test, so loops over cases clear
 * it before they count messages.
 */
#include "engine/platform/PreferenceStore.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>

#include "engine/platform/Log.h"
#include "support/TempDir.h"

namespace sky {
namespace {
namespace fs = std::filesystem;

struct TempDir : test::TempDir {
    TempDir() : test::TempDir("prefs") {}
};

// A file that cannot be opened reads as an empty string, just like an empty file.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Finds what the store set aside as broken. A log moved along with its database has the same name
// plus -wal, so one breakage can give two entries, and sorting puts the database before its log.
std::vector<fs::path> BrokenCopies(const fs::path& dir) {
    std::vector<fs::path> found;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind("prefs.sqlite3.broken-", 0) == 0) found.push_back(e.path());
    std::sort(found.begin(), found.end());
    return found;
}

// Runs SQL on the file directly, the way another tool (or an older build) would see it.
std::vector<std::string> Query(const fs::path& file, const std::string& sql) {
    // The open flags leave out creation, so a question about a missing file gives no rows and does
    // not leave an empty database behind.
    sqlite3* db = nullptr;
    std::vector<std::string> rows;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK) {
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                std::string row;
                for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                    if (c) row += "|";
                    auto* t = sqlite3_column_text(stmt, c);
                    // SQLite returns a null pointer for a NULL column, which must not be appended
                    // to a string.
                    row += t ? reinterpret_cast<const char*>(t) : "NULL";
                }
                rows.push_back(row);
            }
        } else {
            // A statement that does not compile becomes a row of its own, so the caller's failed
            // comparison shows SQLite's message.
            rows.push_back(std::string("error: ") + sqlite3_errmsg(db));
        }
        sqlite3_finalize(stmt);
    }
    // SQLite usually hands back a handle even when opening fails, and that one has to be closed
    // too; closing null does nothing.
    sqlite3_close(db);
    return rows;
}

class PreferenceStoreTest : public ::testing::Test {
protected:
    void SetUp() override { SetLogQuiet(true); }
    void TearDown() override { SetLogQuiet(false); }
    fs::path File() const { return dir.path() / kPreferenceFileName; }

    TempDir dir;
    LogCapture log;
};

// Keys are bound, never spliced, so SQL-looking or odd keys are just keys.
const std::string kHostileKey = "x'); DROP TABLE prefs; --";
// The explicit length of 3 keeps the byte after the NUL. Built from the literal alone, the string
// would end at the a.
const std::string kNulString = std::string("a\0b", 3);

TEST_F(PreferenceStoreTest, EveryTypeKeepsItsExactValueAcrossSaveAndReopen) {
    {
        PreferenceStore store(File());
        ASSERT_TRUE(store.IsPersistent()) << store.OpenError();
        store.SetInt("Curreny", 100);
        store.SetInt("min", INT_MIN);
        store.SetInt("max", INT_MAX);
        store.SetFloat("SoundVolume", -80.0f);
        store.SetFloat("third", 1.0f / 3.0f);
        store.SetFloat("negzero", -0.0f);
        store.SetFloat("inf", std::numeric_limits<float>::infinity());
        // SQLite turns a bound NaN into NULL, so this value comes back just if the store writes it
        // in some other form than a plain REAL.
        store.SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
        store.SetString("Gdpr", "ShowRelevant");
        store.SetString("empty", "");
        store.SetString("nul", kNulString);
        store.SetString("utf8", "Ünïcødé ✓");
        store.SetInt(kHostileKey, 7);
        store.SetInt("", 5);
        EXPECT_EQ(store.GetInt("Curreny"), 100) << "reads come from memory before any save";
        ASSERT_TRUE(store.Save());
        EXPECT_FALSE(store.HasUnsavedChanges());
    }
    PreferenceStore store(File());
    EXPECT_EQ(store.GetInt("Curreny"), 100);
    EXPECT_EQ(store.GetInt("min"), INT_MIN);
    EXPECT_EQ(store.GetInt("max"), INT_MAX);
    EXPECT_EQ(store.GetFloat("SoundVolume"), -80.0f);
    EXPECT_EQ(store.GetFloat("third"), 1.0f / 3.0f);
    // Negative zero equals zero in a comparison, so the sign bit is what tells them apart. The
    // default of 1 has that bit clear, so a missing key would fail here as well.
    EXPECT_TRUE(std::signbit(store.GetFloat("negzero", 1.0f)));
    EXPECT_EQ(store.GetFloat("inf"), std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::isnan(store.GetFloat("nan")));
    EXPECT_EQ(store.GetString("Gdpr"), "ShowRelevant");
    EXPECT_TRUE(store.HasKey("empty"));
    // A store that took an empty string for an absent key would answer def.
    EXPECT_EQ(store.GetString("empty", "def"), "");
    EXPECT_EQ(store.GetString("nul"), kNulString);
    EXPECT_EQ(store.GetString("utf8"), "Ünïcødé ✓");
    EXPECT_EQ(store.GetInt(kHostileKey), 7);
    EXPECT_EQ(store.GetInt(""), 5);

    // One table of the documented shape, each row typed.
    EXPECT_EQ(Query(File(), "SELECT name FROM sqlite_schema WHERE name NOT LIKE 'sqlite_autoindex%'"),
              std::vector<std::string>{"prefs"});
    // SQLite orders text by its bytes, capitals first: Curreny, Gdpr, third. The type column is
    // what the store wrote, while typeof shows how SQLite really holds the value.
    EXPECT_EQ(Query(File(), "SELECT type, typeof(value) FROM prefs WHERE key IN ('Curreny','third','Gdpr') ORDER BY key"),
              (std::vector<std::string>{"int|integer", "string|text", "float|real"}));
    // WAL mode is recorded in the database file itself, so this separate connection sees it
    // without setting it.
    EXPECT_EQ(Query(File(), "PRAGMA journal_mode"), std::vector<std::string>{"wal"});
}

TEST_F(PreferenceStoreTest, AbsentOrOtherTypedKeysReadAsTheCallersDefault) {
    PreferenceStore store(File());
    EXPECT_EQ(store.GetInt("missing"), 0);
    EXPECT_EQ(store.GetInt("missing", 1), 1);
    EXPECT_EQ(store.GetFloat("missing"), 0.0f);
    EXPECT_EQ(store.GetFloat("missing", 2.5f), 2.5f);
    EXPECT_EQ(store.GetString("missing"), "");
    EXPECT_EQ(store.GetString("missing", "d"), "d");
    EXPECT_FALSE(store.HasKey("missing"));

    store.SetInt("i", 3);
    store.SetFloat("f", 3.0f);
    store.SetString("s", "3");
    // There is no conversion between types. The int 3, the float 3 and the text 3 are each
    // readable through their own getter, and the other getters give the default.
    EXPECT_EQ(store.GetFloat("i", -1.0f), -1.0f);
    EXPECT_EQ(store.GetString("i", "d"), "d");
    EXPECT_EQ(store.GetInt("f", -1), -1);
    EXPECT_EQ(store.GetString("f", "d"), "d");
    EXPECT_EQ(store.GetInt("s", -1), -1);
    EXPECT_EQ(store.GetFloat("s", -1.0f), -1.0f);

    // A write of another type replaces the key, on disk too.
    store.SetString("i", "now text");
    ASSERT_TRUE(store.Save());
    PreferenceStore reopened(File());
    EXPECT_EQ(reopened.GetInt("i", -1), -1);
    EXPECT_EQ(reopened.GetString("i"), "now text");
}

TEST_F(PreferenceStoreTest, DeletedKeysStayDeletedAfterReopen) {
    {
        PreferenceStore store(File());
        store.SetInt("LastReward", 4);
        store.SetString("LastRewardTime", "2026-12-23T10:15:00");
        store.SetInt("DebugTime", 2);
        ASSERT_TRUE(store.Save());
        store.DeleteKey("LastReward");
        store.DeleteKey("LastRewardTime");
        // Deleting a key that does not exist must do nothing and must not upset the save that
        // follows.
        store.DeleteKey("never-there");
        EXPECT_FALSE(store.HasKey("LastReward"));
        EXPECT_EQ(store.GetInt("LastReward", -1), -1);
        store.DeleteKey("DebugTime");
        store.SetInt("DebugTime", 9);  // delete then write again: the write wins
        ASSERT_TRUE(store.Save());
    }
    PreferenceStore store(File());
    EXPECT_FALSE(store.HasKey("LastReward"));
    EXPECT_FALSE(store.HasKey("LastRewardTime"));
    EXPECT_EQ(store.GetInt("DebugTime"), 9);
    // Three keys were saved and two of them deleted for good, which leaves DebugTime as the single
    // row.
    EXPECT_EQ(Query(File(), "SELECT count(*) FROM prefs"), std::vector<std::string>{"1"});
}

TEST_F(PreferenceStoreTest, SaveWithNothingChangedWritesNothing) {
    PreferenceStore store(File());
    store.SetInt("QualityLevel", 2);
    ASSERT_TRUE(store.Save());
    // A checkpoint moves the logged pages into the main file and here leaves the log at zero
    // length. From then on the log's size shows whether a save wrote anything.
    ASSERT_TRUE(store.Checkpoint());
    auto walSize = [&] { return fs::file_size(File().string() + "-wal"); };
    EXPECT_EQ(walSize(), 0u);
    // Nothing is pending, so this save succeeds without touching the file.
    EXPECT_TRUE(store.Save());
    store.SetInt("QualityLevel", 2);  // same value: not a change
    EXPECT_FALSE(store.HasUnsavedChanges());
    EXPECT_TRUE(store.Save());
    EXPECT_EQ(walSize(), 0u);

    store.SetInt("QualityLevel", 0);
    ASSERT_TRUE(store.Save());
    EXPECT_GT(walSize(), 0u) << "automatic checkpoints are off, so the save stays in the log";
    ASSERT_TRUE(store.Checkpoint());
    EXPECT_EQ(walSize(), 0u);
    EXPECT_EQ(Query(File(), "SELECT value FROM prefs WHERE key = 'QualityLevel'"), std::vector<std::string>{"0"});
}

TEST_F(PreferenceStoreTest, InMemoryStoreWorksWithoutAnyFile) {
    PreferenceStore store;
    EXPECT_FALSE(store.IsPersistent());
    store.SetInt("a", 1);
    // With no file behind the store, Save and Checkpoint still report success, so a caller can
    // treat both kinds alike.
    EXPECT_TRUE(store.Save());
    EXPECT_TRUE(store.Checkpoint());
    EXPECT_EQ(store.GetInt("a"), 1);
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST_F(PreferenceStoreTest, RowsThatDoNotDecodeAreSkippedAndTheRestLoads) {
    {
        PreferenceStore store(File());
        store.SetInt("good", 1);
        ASSERT_TRUE(store.Save());
    }
    // The rows hold, in order, text under int, 4294967296, which is 2 to the 32nd and too big for
    // a 32-bit int, a blob under string, 1e300, far above the largest float of about 3.4e38, and a
    // word that is no float.
    Query(File(),
          "INSERT INTO prefs VALUES ('textAsInt','int','12'), ('huge','int',4294967296), "
          "('blobString','string',x'00'), ('tooBigFloat','float',1e300), ('badNan','float','nope')");
    PreferenceStore store(File());
    EXPECT_EQ(store.GetInt("good"), 1);
    for (const char* key : {"textAsInt", "huge", "blobString", "tooBigFloat", "badNan"})
        EXPECT_FALSE(store.HasKey(key)) << key;
    // The five bad rows share one summary message.
    EXPECT_EQ(log.Count("ignored 5 stored value"), 1);
    // A rewrite of such a key repairs the row.
    store.SetInt("textAsInt", 12);
    ASSERT_TRUE(store.Save());
    EXPECT_EQ(PreferenceStore(File()).GetInt("textAsInt"), 12);
}

// Runs body in a child process that ends without any destructor, as a crash would.
template <typename Body>
int RunChild(Body body) {
    // The child works on a copy of this process's memory, so nothing it sets in variables comes
    // back. Results reach the parent through the files and the exit status.
    pid_t pid = fork();
    if (pid == 0) {
        body();
        // Unlike exit, this skips static destructors, exit handlers and stdio flushing, so the
        // child neither cleans up what the parent still uses nor prints buffered test output a
        // second time.
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

TEST_F(PreferenceStoreTest, OnlySavedWritesSurviveACrash) {
    int status = RunChild([&] {
        auto* store = new PreferenceStore(File());  // never deleted: no flush on the way out
        store->SetInt("Curreny", 250);
        // A failed save ends the child with status 3, which the parent's check for 0 turns into a
        // test failure.
        if (!store->Save()) _exit(3);
        store->SetInt("Curreny", 999);
        store->SetInt("Unsaved", 1);
    });
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    PreferenceStore store(File());
    // 250 was committed. 999 and the Unsaved key were in the child's memory alone and went with
    // it.
    EXPECT_EQ(store.GetInt("Curreny"), 250);
    EXPECT_FALSE(store.HasKey("Unsaved"));
}

TEST_F(PreferenceStoreTest, SavedWriteSurvivesKillNine) {
    // The child reports through this pipe once its save has returned. Without it the kill could
    // land before anything was written.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t pid = fork();
    if (pid == 0) {
        close(ready[0]);
        PreferenceStore store(File());
        store.SetInt("_totalTimeInGame", 42);
        store.SetString("Gdpr", "ShowIrrelevant");
        char ok = store.Save() ? 'y' : 'n';
        store.SetInt("_totalTimeInGame", 43);  // pending when the kill lands
        (void)!write(ready[1], &ok, 1);
        // Sleeps until it is killed, so the store's destructor gets no chance to flush the pending
        // 43.
        for (;;) pause();
    }
    // With the parent's copy of the write end closed, a child that dies early makes the read below
    // return 0 instead of blocking for good.
    close(ready[1]);
    char ok = 0;
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    close(ready[0]);
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_EQ(ok, 'y');
    // Confirms that the child was ended by a signal and did not leave by itself.
    ASSERT_TRUE(WIFSIGNALED(status));

    PreferenceStore store(File());
    ASSERT_TRUE(store.IsPersistent());
    EXPECT_EQ(store.GetInt("_totalTimeInGame"), 42);
    EXPECT_EQ(store.GetString("Gdpr"), "ShowIrrelevant");
    EXPECT_TRUE(BrokenCopies(dir.path()).empty());
}

// A real database big enough to span many pages, so cutting it leaves a header that lies.
std::string ValidDatabaseBytes(const fs::path& scratch) {
    {
        PreferenceStore store(scratch);
        // 300 values of 200 bytes come to about 60,000 bytes, well beyond the 16,384 the caller
        // asks for.
        for (int i = 0; i < 300; ++i) store.SetString("Key" + std::to_string(i), std::string(200, 'x'));
        store.Save();
    }
    // The store has to be closed before this read: in WAL mode saved rows can sit in the log until
    // a checkpoint, which SQLite makes when the last connection closes.
    return ReadFile(scratch);
}

TEST_F(PreferenceStoreTest, UnusableFilesAreMovedAsideAndAFreshStoreWorks) {
    TempDir scratch;
    const std::string valid = ValidDatabaseBytes(scratch.path() / "valid.sqlite3");
    ASSERT_GT(valid.size(), 16384u);

    struct Case {
        const char* name;
        // Puts something unusable at the path where the store will look for its database.
        std::function<void(const fs::path&)> make;
        // Also lays a stray log beside it, which has to be moved along with the database and keep
        // its bytes.
        bool withWal;
    };
    // Makes a valid SQLite file with a schema that is not the store's, since a readable database
    // is not enough to be accepted.
    auto writeOther = [](const fs::path& f, const char* sql) {
        sqlite3* db = nullptr;
        sqlite3_open(f.c_str(), &db);
        sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
        sqlite3_close(db);
    };
    const Case cases[] = {
        {"garbage", [](const fs::path& f) { WriteFile(f, "this is not a database, just some text\n"); }, true},
        {"truncated", [&](const fs::path& f) { WriteFile(f, valid.substr(0, valid.size() / 2)); }, false},
        {"header only", [&](const fs::path& f) { WriteFile(f, valid.substr(0, 50)); }, false},
        {"zeroed", [](const fs::path& f) { WriteFile(f, std::string(8192, '\0')); }, false},
        {"empty beside a log", [](const fs::path& f) { WriteFile(f, ""); }, true},
        {"directory",
         [](const fs::path& f) {
             // The file inside lets the check below tell a directory that was moved whole from one
             // that was emptied.
             fs::create_directory(f);
             WriteFile(f / "keep-me", "x");
         },
         false},
        {"other program's database",
         [&](const fs::path& f) { writeOther(f, "CREATE TABLE scores(name TEXT, points INT)"); }, false},
        {"prefs table of another layout",
         [&](const fs::path& f) { writeOther(f, "CREATE TABLE prefs(k TEXT, v TEXT)"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir data;
        const fs::path file = data.path() / kPreferenceFileName;
        c.make(file);
        if (c.withWal) WriteFile(file.string() + "-wal", "stray log");
        // Noted before the store opens, because afterwards this path holds the fresh database.
        const bool isDir = fs::is_directory(file);
        const std::string before = isDir ? "" : ReadFile(file);
        log.Clear();
        {
            PreferenceStore store(file);
            ASSERT_TRUE(store.IsPersistent()) << store.OpenError();
            // Key1 is in the valid database that the truncated case is cut from, so finding it
            // would mean that damaged data was loaded.
            EXPECT_FALSE(store.HasKey("Key1"));
            store.SetInt("Curreny", 100);
            EXPECT_TRUE(store.Save());
        }
        EXPECT_EQ(log.Count("moved it to"), 1) << ::testing::PrintToString(log.lines());
        auto broken = BrokenCopies(data.path());
        ASSERT_EQ(broken.size(), c.withWal ? 2u : 1u);
        // The list is sorted, so entry 0 is the database and a moved log, if there is one, comes
        // after it.
        const fs::path& moved = broken[0];
        EXPECT_TRUE(log.Contains(moved.string()));
        // Name ends in a UTC stamp like 20261223T101500Z.
        std::string stamp = moved.filename().string().substr(std::strlen("prefs.sqlite3.broken-"));
        // Eight date digits, a T, six time digits and a Z make 16 characters, with the T at index
        // 8 and the Z at 15.
        ASSERT_EQ(stamp.size(), 16u);
        EXPECT_EQ(stamp[8], 'T');
        EXPECT_EQ(stamp[15], 'Z');
        if (isDir)
            EXPECT_TRUE(fs::exists(moved / "keep-me"));
        else
            EXPECT_TRUE(ReadFile(moved) == before) << "the broken file is kept byte for byte";
        if (c.withWal) {
            EXPECT_EQ(ReadFile(moved.string() + "-wal"), "stray log");
        }

        PreferenceStore reopened(file);
        EXPECT_EQ(reopened.GetInt("Curreny"), 100);
        EXPECT_EQ(BrokenCopies(data.path()).size(), broken.size()) << "the fresh file is not moved again";
    }
}

TEST_F(PreferenceStoreTest, TwoBreakagesInOneSecondKeepBothCopies) {
    WriteFile(File(), "first broken file");
    { PreferenceStore store(File()); }
    // The first open left a fresh, working database at this path; it has to go before the second
    // broken file takes its place.
    fs::remove(File());
    WriteFile(File(), "second broken file");
    { PreferenceStore store(File()); }
    auto broken = BrokenCopies(dir.path());
    // The stamp counts whole seconds, so both copies can ask for the same name. Finding both
    // contents below shows that neither replaced the other.
    ASSERT_GE(broken.size(), 2u);
    std::vector<std::string> contents;
    for (const auto& p : broken) contents.push_back(ReadFile(p));
    // Sorted because the test does not settle which copy gets which name.
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"first broken file", "second broken file"}));
}

TEST_F(PreferenceStoreTest, ALeftoverLogWithoutItsDatabaseIsKeptNotReplayed) {
    WriteFile(File().string() + "-wal", "log of a database that is gone");
    {
        PreferenceStore store(File());
        ASSERT_TRUE(store.IsPersistent()) << store.OpenError();
        store.SetInt("Curreny", 100);
        EXPECT_TRUE(store.Save());
    }
    auto broken = BrokenCopies(dir.path());
    ASSERT_EQ(broken.size(), 1u);
    // What was moved is the log alone, as its last four characters show; there was no database to
    // set aside.
    EXPECT_EQ(broken[0].string().substr(broken[0].string().size() - 4), "-wal");
    EXPECT_EQ(ReadFile(broken[0]), "log of a database that is gone");
    EXPECT_EQ(PreferenceStore(File()).GetInt("Curreny"), 100);
}

// A VFS that forwards to the platform's but refuses writes while `failing` is set, the way a
// full disk does. Registered as the default for its lifetime, so the store under test needs no
// hook of its own; stores opened under it must be gone before it is.
class FullDiskVfs {
public:
    // Static because SQLite calls plain C functions, which cannot carry a pointer to this object.
    static inline std::atomic<bool> failing{false};

    FullDiskVfs() {
        real_ = sqlite3_vfs_find(nullptr);
        // Starting from a copy keeps the platform's other entry points; the lines below replace
        // just what the wrapper needs.
        vfs_ = *real_;
        vfs_.zName = "skybus-full-disk";
        // SQLite allocates this many bytes for each file it opens: the wrapper, followed directly
        // by the platform's own file object. Open relies on that layout.
        vfs_.szOsFile = static_cast<int>(sizeof(File)) + real_->szOsFile;
        // Open is static, so this is how it gets back to the platform's VFS.
        vfs_.pAppData = real_;
        vfs_.xOpen = &Open;
        // The 1 makes this the default VFS, which is what the store gets when it names none.
        sqlite3_vfs_register(&vfs_, 1);
    }
    ~FullDiskVfs() {
        // Makes the platform's VFS the default again and clears the switch, so a test that ends
        // early does not leave later ones with failing writes.
        sqlite3_vfs_unregister(&vfs_);
        sqlite3_vfs_register(real_, 1);
        failing = false;
    }

private:
    struct File {
        // Has to be the first member: SQLite knows the object as a sqlite3_file, and Real casts
        // that pointer back to File.
        sqlite3_file base;
        sqlite3_file* real;
    };
    static sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

    static int Open(sqlite3_vfs* vfs, const char* name, sqlite3_file* f, int flags, int* outFlags) {
        auto* real = static_cast<sqlite3_vfs*>(vfs->pAppData);
        auto* file = reinterpret_cast<File*>(f);
        // The platform's file object lies in the extra room reserved behind the wrapper by
        // szOsFile, so it needs no allocation of its own.
        file->real = reinterpret_cast<sqlite3_file*>(file + 1);
        int rc = real->xOpen(real, name, file->real, flags, outFlags);
        // SQLite calls xClose even after a failed open if the methods are set. When the platform
        // left them null they must stay null here, or SQLite would close a file that was never
        // opened.
        file->base.pMethods = file->real->pMethods ? Methods(file->real->pMethods) : nullptr;
        return rc;
    }

    static const sqlite3_io_methods* Methods(const sqlite3_io_methods* real) {
        // Built on the first call and reused afterwards. The forwarders look up the methods of the
        // file they are given at call time and do not use the ones captured here.
        static sqlite3_io_methods m = [real] {
            sqlite3_io_methods x = *real;
            x.xClose = [](sqlite3_file* f) { return Real(f)->pMethods->xClose(Real(f)); };
            x.xRead = [](sqlite3_file* f, void* b, int n, sqlite3_int64 o) {
                return Real(f)->pMethods->xRead(Real(f), b, n, o);
            };
            x.xWrite = [](sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
                // Writes through this call are what fails. Reads, locks and syncs still go
                // through, so existing data stays readable and SQLite reports a full disk as it
                // would a real one.
                return failing ? SQLITE_FULL : Real(f)->pMethods->xWrite(Real(f), b, n, o);
            };
            x.xTruncate = [](sqlite3_file* f, sqlite3_int64 s) { return Real(f)->pMethods->xTruncate(Real(f), s); };
            x.xSync = [](sqlite3_file* f, int fl) { return Real(f)->pMethods->xSync(Real(f), fl); };
            x.xFileSize = [](sqlite3_file* f, sqlite3_int64* s) { return Real(f)->pMethods->xFileSize(Real(f), s); };
            x.xLock = [](sqlite3_file* f, int l) { return Real(f)->pMethods->xLock(Real(f), l); };
            x.xUnlock = [](sqlite3_file* f, int l) { return Real(f)->pMethods->xUnlock(Real(f), l); };
            x.xCheckReservedLock = [](sqlite3_file* f, int* r) {
                return Real(f)->pMethods->xCheckReservedLock(Real(f), r);
            };
            x.xFileControl = [](sqlite3_file* f, int op, void* a) {
                return Real(f)->pMethods->xFileControl(Real(f), op, a);
            };
            x.xSectorSize = [](sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); };
            x.xDeviceCharacteristics = [](sqlite3_file* f) {
                return Real(f)->pMethods->xDeviceCharacteristics(Real(f));
            };
            x.xShmMap = [](sqlite3_file* f, int pg, int sz, int ext, void volatile** p) {
                return Real(f)->pMethods->xShmMap(Real(f), pg, sz, ext, p);
            };
            x.xShmLock = [](sqlite3_file* f, int o, int n, int fl) {
                return Real(f)->pMethods->xShmLock(Real(f), o, n, fl);
            };
            x.xShmBarrier = [](sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); };
            x.xShmUnmap = [](sqlite3_file* f, int d) { return Real(f)->pMethods->xShmUnmap(Real(f), d); };
            // Memory-mapped pages would bypass xWrite; without these SQLite reads through xRead.
            x.iVersion = 2;
            // Version 2 of the method table includes the shared-memory calls that WAL needs and
            // ends before these two.
            x.xFetch = nullptr;
            x.xUnfetch = nullptr;
            return x;
        }();
        return &m;
    }

    sqlite3_vfs* real_;
    // SQLite keeps a pointer to this struct while it is registered, not a copy, so the object must
    // stay where it is until the destructor has run.
    sqlite3_vfs vfs_;
};

TEST_F(PreferenceStoreTest, FailedSaveKeepsChangesLogsOnceAndRetriesWhenTheDiskRecovers) {
    // Declared first, so both stores below are destroyed before it.
    FullDiskVfs disk;
    {
        PreferenceStore store(File());
        ASSERT_TRUE(store.IsPersistent()) << store.OpenError();
        store.SetInt("Curreny", 100);
        store.SetInt("Level2IsLocked", 0);
        ASSERT_TRUE(store.Save());

        FullDiskVfs::failing = true;
        // One change of each kind is left pending: an update, a delete and a new key.
        store.SetInt("Curreny", 600);
        store.DeleteKey("Level2IsLocked");
        store.SetString("Gdpr", "ShowRelevant");
        EXPECT_FALSE(store.Save());
        store.SetInt("Curreny", 700);  // the game keeps playing and flushing every second
        EXPECT_FALSE(store.Save());
        EXPECT_FALSE(store.Save());
        // Three saves in a row have failed by now, and together they give one message.
        EXPECT_EQ(log.Count("could not save"), 1) << ::testing::PrintToString(log.lines());
        EXPECT_TRUE(log.Contains("full"));
        // Memory runs ahead of the file: the newest value is served and the deleted key stays
        // hidden, although neither change could be written.
        EXPECT_EQ(store.GetInt("Curreny"), 700);
        EXPECT_FALSE(store.HasKey("Level2IsLocked"));
        EXPECT_TRUE(store.HasUnsavedChanges());
        // What was saved before is still there for anyone reading the file.
        EXPECT_EQ(Query(File(), "SELECT key, value FROM prefs ORDER BY key"),
                  (std::vector<std::string>{"Curreny|100", "Level2IsLocked|0"}));

        FullDiskVfs::failing = false;
        // This one save writes what piled up during the failures; nothing has to be set again.
        EXPECT_TRUE(store.Save());
        EXPECT_FALSE(store.HasUnsavedChanges());
        EXPECT_EQ(log.Count("works again"), 1);

        // A new failure after a success is news again.
        FullDiskVfs::failing = true;
        store.SetInt("Curreny", 800);
        EXPECT_FALSE(store.Save());
        EXPECT_EQ(log.Count("could not save"), 2);
        // The disk works again before the scope ends, with 800 still pending, so the save made by
        // the destructor can succeed.
        FullDiskVfs::failing = false;
    }
    PreferenceStore store(File());
    EXPECT_EQ(store.GetInt("Curreny"), 800) << "the destructor flushes what is still pending";
    EXPECT_FALSE(store.HasKey("Level2IsLocked"));
    EXPECT_EQ(store.GetString("Gdpr"), "ShowRelevant");
    EXPECT_TRUE(BrokenCopies(dir.path()).empty()) << "a write failure is not a broken file";
}

// Changes one environment variable for the length of a scope and then restores it, keeping an
// unset variable apart from one set to an empty string. Passing null as the value unsets it.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // Copied into a string before the change, because setenv and unsetenv may make the pointer
        // from getenv invalid.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    // Just the pointer is kept, so the name must outlive this object; the string literals used
    // below do.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(DefaultDataDirTest, FollowsXdgDataHomeThenHome) {
    // An absolute XDG_DATA_HOME is used. When it is unset, empty or relative, the folder under
    // HOME is expected instead.
    struct Case {
        const char* xdg;
        const char* home;
        const char* expected;
    } cases[] = {
        {"/data/xdg", "/home/p", "/data/xdg/skybus"},
        {nullptr, "/home/p", "/home/p/.local/share/skybus"},
        {"", "/home/p", "/home/p/.local/share/skybus"},
        {"relative/dir", "/home/p", "/home/p/.local/share/skybus"},
    };
    for (const Case& c : cases) {
        ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(DefaultDataDir(), fs::path(c.expected)) << (c.xdg ? c.xdg : "(unset)");
    }
}

TEST_F(PreferenceStoreTest, OpenPreferenceStoreCreatesTheFolderOrSaysWhyNot) {
    // Starts with old text to show that a successful open clears it.
    std::string error = "stale";
    // Neither a nor b exists yet, so the missing parent folder has to be created too.
    auto store = OpenPreferenceStore(dir.path() / "a" / "b", &error);
    ASSERT_NE(store, nullptr) << error;
    EXPECT_TRUE(error.empty());
    EXPECT_EQ(store->File(), dir.path() / "a" / "b" / "prefs.sqlite3");
    store->SetInt("x", 1);
    EXPECT_TRUE(store->Save());
    EXPECT_TRUE(fs::exists(dir.path() / "a" / "b" / "prefs.sqlite3"));

    WriteFile(dir.path() / "plainfile", "x");
    // A plain file where the folder should be, a folder below a plain file, and an empty path:
    // none of these can be made into a data folder.
    for (const fs::path& bad : {dir.path() / "plainfile", dir.path() / "plainfile" / "sub", fs::path()}) {
        error.clear();
        EXPECT_EQ(OpenPreferenceStore(bad, &error), nullptr) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
    // error still holds the message of the last case, the empty path, and that message has to name
    // the option that sets the folder.
    EXPECT_NE(error.find("--data-dir"), std::string::npos) << error;
    EXPECT_EQ(ReadFile(dir.path() / "plainfile"), "x");
}

TEST_F(PreferenceStoreTest, AStaleWriteTestFileNeverStopsTheStart) {
    // Left by an earlier run, or by a process with this very pid in another container.
    for (int pid : {getpid(), getpid() + 1, 1}) WriteFile(dir.path() / (".write-test-" + std::to_string(pid)), "");
    std::string error;
    EXPECT_NE(OpenPreferenceStore(dir.path(), &error), nullptr) << error;
}

// Another database, left open with its changes still in its own log, so the log can be copied.
struct ForeignDatabase {
    sqlite3* db = nullptr;
    ForeignDatabase(const fs::path& file, const char* journalMode, int pageSize = 4096) {
        sqlite3_open(file.c_str(), &db);
        // The page size comes first because it can no longer change once the database is in WAL
        // mode. With automatic checkpoints off, changes stay in the log, and the one-page cache
        // makes SQLite write pages out early instead of holding them in memory.
        std::string setup = "PRAGMA page_size=" + std::to_string(pageSize) + "; PRAGMA journal_mode=" + journalMode +
                            "; PRAGMA wal_autocheckpoint=0; PRAGMA cache_size=1;"
                            "CREATE TABLE scores(name TEXT, points INT);";
        sqlite3_exec(db, setup.c_str(), nullptr, nullptr, nullptr);
        // 40 random bytes make 80 hex characters, so 500 rows are about 40,000 bytes and the log
        // or journal spans many pages.
        sqlite3_exec(db, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500) "
                         "INSERT INTO scores SELECT hex(randomblob(40)), i FROM n",
                     nullptr, nullptr, nullptr);
    }
    // A rollback journal is only there while a transaction runs.
    void HoldWriteTransaction() {
        sqlite3_exec(db, "BEGIN; UPDATE scores SET name = hex(randomblob(40));", nullptr, nullptr, nullptr);
    }
    ~ForeignDatabase() {
        // Undoes the update from HoldWriteTransaction. Where no transaction is open, SQLite
        // returns an error, which is ignored.
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
};

// Whatever lies beside the store that is not the store's own is moved aside as it is, and
// nothing of it reaches the player's file. Opening never waits on a pipe.
TEST_F(PreferenceStoreTest, StrangersBesideTheStoreAreMovedAsideAndNeverReplayed) {
    TempDir other;
    const fs::path otherDb = other.path() / "other.db";
    ForeignDatabase walDb(otherDb, "WAL");
    ForeignDatabase smallPages(other.path() / "small.db", "WAL", 1024);
    ForeignDatabase journalDb(other.path() / "journal.db", "DELETE");
    journalDb.HoldWriteTransaction();
    // Guards the setup: copies of an empty log or journal would not test what the cases below are
    // about.
    ASSERT_GT(fs::file_size(otherDb.string() + "-wal"), 0u);
    ASSERT_GT(fs::file_size(other.path() / "journal.db-journal"), 0u);

    struct Case {
        const char* name;
        // Says which of SQLite's companion files the stranger stands in for: the log, the rollback
        // journal or the shared-memory index.
        const char* suffix;
        std::function<void(const fs::path& side)> make;
        // Part of the message that has to tell the player why the file was moved.
        const char* reason;
    };
    // The path is captured by value, because the makers run later, when the temporary passed in is
    // gone.
    auto copyOf = [](fs::path from) { return [from](const fs::path& to) { fs::copy_file(from, to); }; };
    const Case cases[] = {
        {"another database's log", "-wal", copyOf(otherDb.string() + "-wal"), "replaying it would damage the store"},
        {"a log with other page sizes", "-wal", copyOf(other.path() / "small.db-wal"), "its pages are 1024 bytes"},
        {"text where the log goes", "-wal", [](const fs::path& f) { WriteFile(f, std::string(200, 'n')); },
         "not a database log"},
        {"another database's journal", "-journal", copyOf(other.path() / "journal.db-journal"),
         "replaying it would damage the store"},
        {"text where the journal goes", "-journal", [](const fs::path& f) { WriteFile(f, std::string(200, 'n')); },
         "not a journal"},
        {"a pipe as the log", "-wal", [](const fs::path& f) { mkfifo(f.c_str(), 0644); }, "named pipe"},
        {"a pipe as the journal", "-journal", [](const fs::path& f) { mkfifo(f.c_str(), 0644); }, "named pipe"},
        {"a pipe as the index", "-shm", [](const fs::path& f) { mkfifo(f.c_str(), 0644); }, "named pipe"},
        {"a directory as the log", "-wal", [](const fs::path& f) { fs::create_directory(f); }, "directory"},
        {"a directory as the index", "-shm", [](const fs::path& f) { fs::create_directory(f); }, "directory"},
        {"a link to another database's log", "-wal",
         [&](const fs::path& f) { fs::create_symlink(otherDb.string() + "-wal", f); }, "symbolic link"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir data;
        const fs::path file = data.path() / kPreferenceFileName;
        {
            PreferenceStore store(file);
            store.SetInt("Curreny", 100);
            store.SetString("Gdpr", "ShowRelevant");
            ASSERT_TRUE(store.Save());
            // After this checkpoint and the close, the main file holds both values, so what is
            // placed beside it next is the stranger's alone.
            ASSERT_TRUE(store.Checkpoint());
        }
        const std::string playerBytes = ReadFile(file);
        const fs::path side = file.string() + c.suffix;
        c.make(side);
        // symlink_status looks at the link itself, so the symbolic link does not count as plain.
        // Pipes must not be read here either, as that would wait for a writer.
        const bool plain = fs::is_regular_file(fs::symlink_status(side));
        const std::string strangerBytes = plain ? ReadFile(side) : "";
        log.Clear();
        {
            PreferenceStore store(file);
            ASSERT_TRUE(store.IsPersistent()) << store.OpenError();
            EXPECT_EQ(store.GetInt("Curreny"), 100);
            EXPECT_EQ(store.GetString("Gdpr"), "ShowRelevant");
            EXPECT_EQ(ReadFile(file), playerBytes) << "the player's file is untouched by the open";
            store.SetInt("Curreny", 600);
            EXPECT_TRUE(store.Save());
        }
        EXPECT_EQ(log.Count(side.string() + " does not belong to the store"), 1)
            << ::testing::PrintToString(log.lines());
        EXPECT_TRUE(log.Contains(c.reason)) << ::testing::PrintToString(log.lines());
        std::vector<fs::path> kept;
        for (const auto& e : fs::directory_iterator(data.path()))
            if (e.path().filename().string().starts_with(side.filename().string() + ".foreign-")) kept.push_back(e.path());
        ASSERT_EQ(kept.size(), 1u);
        if (plain) {
            EXPECT_EQ(ReadFile(kept[0]), strangerBytes) << "the stranger is kept as it was";
        }
        // A strange neighbour must not make the store take the player's own database for a broken
        // one.
        EXPECT_TRUE(BrokenCopies(data.path()).empty());
        EXPECT_EQ(PreferenceStore(file).GetInt("Curreny"), 600);
    }
}

// Only what SQLite needs to read and write the table matters, not how its CREATE was spelt; a
// table that would refuse or convert some values is rebuilt, with the old store kept beside it.
TEST_F(PreferenceStoreTest, AStoreWrittenSlightlyDifferentlyIsKept) {
    const fs::path seeds = fs::path(SKYBUS_SOURCE_ASSETS) / ".." / "fuzz" / "seeds" / "prefs";
    struct Case {
        const char* name;
        std::string create;  // empty: the seed file
        // True when the table has to be replaced by one that takes every type; the original file
        // must then be found as a copy.
        bool rebuilt;
    };
    // The first five tables take the store's values as they are. A NUMERIC column would turn the
    // text 12 into a number and a CHECK without floats would refuse the volume, so the last two
    // are rebuilt.
    const Case cases[] = {
        {"space before the bracket",
         "CREATE TABLE prefs (key TEXT PRIMARY KEY, type TEXT NOT NULL CHECK (type IN ('int','float','string')), value NOT NULL)",
         false},
        {"no constraints, quoted name", "CREATE TABLE \"prefs\"(key TEXT PRIMARY KEY, type TEXT, value)", false},
        {"other case and spacing", "create table prefs ( KEY text primary key , Type varchar(10) , VALUE )", false},
        {"key as a table constraint", "CREATE TABLE prefs(key TEXT, type TEXT, value, PRIMARY KEY(key))", false},
        {"with an index of its own", "CREATE TABLE prefs(key TEXT PRIMARY KEY, type TEXT, value); CREATE INDEX t ON prefs(type)",
         false},
        {"a value column that converts text to numbers", "CREATE TABLE prefs(key TEXT PRIMARY KEY, type TEXT, value NUMERIC)",
         true},
        {"a CHECK that refuses floats", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir data;
        const fs::path file = data.path() / kPreferenceFileName;
        if (c.create.empty()) {
            fs::copy_file(seeds / "other-check-constraint", file);
        } else {
            sqlite3* db = nullptr;
            sqlite3_open(file.c_str(), &db);
            ASSERT_EQ(sqlite3_exec(db, c.create.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_exec(db, "INSERT INTO prefs VALUES ('Curreny', 'int', 100), ('Gdpr', 'string', 'ShowRelevant')",
                         nullptr, nullptr, nullptr);
            sqlite3_close(db);
        }
        // Read before the store opens, so that a copy left by a rebuild can be compared with the
        // original rows.
        const std::vector<std::string> rowsBefore = Query(file, "SELECT key, type, value FROM prefs ORDER BY key");
        log.Clear();
        {
            PreferenceStore store(file);
            ASSERT_TRUE(store.IsPersistent()) << store.OpenError();
            // The seed file brings rows of its own, so the two inserted values are looked for just
            // in the tables created here.
            if (!c.create.empty()) {
                EXPECT_EQ(store.GetInt("Curreny"), 100);
                EXPECT_EQ(store.GetString("Gdpr"), "ShowRelevant");
            }
            store.SetFloat("SoundVolume", -80.0f);
            // This text is what a converting column would spoil, and the float above is what the
            // narrow CHECK would refuse.
            store.SetString("PrivacyLink", "12");
            store.SetInt("Curreny", 600);
            EXPECT_TRUE(store.Save()) << ::testing::PrintToString(log.lines());
        }
        // A rebuild is not a breakage: it has its own name for the copy it keeps and must not log
        // the message for broken files.
        EXPECT_FALSE(log.Contains("moved it to")) << ::testing::PrintToString(log.lines());
        EXPECT_TRUE(BrokenCopies(data.path()).empty());
        std::vector<fs::path> copies;
        for (const auto& e : fs::directory_iterator(data.path()))
            if (e.path().filename().string().starts_with("prefs.sqlite3.before-repair-")) copies.push_back(e.path());
        ASSERT_EQ(copies.size(), c.rebuilt ? 1u : 0u);
        if (c.rebuilt) {
            EXPECT_EQ(Query(copies[0], "SELECT key, type, value FROM prefs ORDER BY key"), rowsBefore);
        }
        PreferenceStore again(file);
        EXPECT_EQ(again.GetInt("Curreny"), 600);
        EXPECT_EQ(again.GetFloat("SoundVolume"), -80.0f);
        EXPECT_EQ(again.GetString("PrivacyLink"), "12") << "a text that looks like a number stays text";
    }
}

// Another program holding the write lock (a shell in a transaction, a backup tool): saves fail
// at once instead of stalling the frame, keep everything in memory and land once the lock goes.
TEST_F(PreferenceStoreTest, ALockHeldByAnotherProgramDelaysSavesWithoutWaiting) {
    PreferenceStore store(File());
    store.SetInt("Curreny", 100);
    ASSERT_TRUE(store.Save());
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(File().c_str(), &other), SQLITE_OK);
    // Takes the write lock at once without changing anything. In WAL mode others can still read
    // meanwhile.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    store.SetInt("Curreny", 600);
    store.SetInt("Level2IsLocked", 0);
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(store.Save());
    std::printf("a save behind another program's lock returned after %.3f ms\n",
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    store.RetryFailedSave();
    // This variant may wait, here for up to 50 ms, but the lock is still held, so it fails as
    // well. The one-second limit below covers all three attempts together.
    EXPECT_FALSE(store.SaveWaiting(std::chrono::milliseconds(50)));
    double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_LT(waited, 1.0) << "a save behind a lock must not wait for it";
    EXPECT_EQ(store.UnsavedKeys(), (std::vector<std::string>{"Curreny", "Level2IsLocked"}));
    EXPECT_NE(store.SaveError().find("locked"), std::string::npos) << store.SaveError();
    EXPECT_EQ(log.Count("could not save"), 1);
    std::optional<PreferenceStore::StoredValue> committed;
    // Asks the file and not memory: the store itself already answers 600, while the last commit
    // still says 100.
    ASSERT_TRUE(store.ReadCommitted("Curreny", &committed, nullptr));
    ASSERT_TRUE(committed);
    EXPECT_EQ(committed->i, 100) << "a reader sees the last commit while the lock is held";

    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    // The frame's retry comes a moment later, without the game saving again.
    for (int i = 0; i < 200 && store.HasUnsavedChanges(); ++i) {
        // Polls up to 200 times, 5 ms apart, which gives about a second, because a retry need not
        // try again right after a failure.
        usleep(5000);
        store.RetryFailedSave();
    }
    EXPECT_FALSE(store.HasUnsavedChanges());
    EXPECT_TRUE(store.SaveError().empty());
    sqlite3_close(other);
    EXPECT_EQ(Query(File(), "SELECT key, value FROM prefs ORDER BY key"),
              (std::vector<std::string>{"Curreny|600", "Level2IsLocked|0"}));
}

}  // namespace
}  // namespace sky

namespace sky {
namespace {

// The browser copies the file to lasting storage whenever the listener fires: it must fire after
// every commit that reached the file, and only then.
TEST(PreferenceStoreCommitListener, FiresAfterEachWriteThatReachedTheFile) {
    TempDir dir;
    PreferenceStore store(dir.path() / kPreferenceFileName);
    int commits = 0;
    store.SetCommitListener([&] { ++commits; });
    // No key has been set yet, so this save has nothing to write.
    EXPECT_TRUE(store.Save());
    EXPECT_EQ(commits, 0) << "nothing changed, nothing written";
    store.SetInt("Curreny", 250);
    EXPECT_TRUE(store.Save());
    EXPECT_EQ(commits, 1);
    store.SetString("name", "bus");
    // One commit came from the first save. This save and the checkpoint after it add one each,
    // which makes 3.
    EXPECT_TRUE(store.SaveWaiting(std::chrono::milliseconds(10)));
    EXPECT_TRUE(store.Checkpoint());
    EXPECT_EQ(commits, 3) << "the quit path's save and the checkpoint both change the files";

    // A save that another program's lock turned away is no commit.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((dir.path() / kPreferenceFileName).c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    store.SetInt("Curreny", 300);
    EXPECT_FALSE(store.Save());
    EXPECT_EQ(commits, 3);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    PreferenceStore memory;
    memory.SetCommitListener([&] { ++commits; });
    memory.SetInt("Curreny", 1);
    memory.Save();
    // Both stores add to the same counter, so an unchanged 3 shows that this save did not call the
    // listener.
    EXPECT_EQ(commits, 3) << "the in-memory store has no file to hand on";
}

}  // namespace
}  // namespace sky
