// Progress must survive the process being killed at any moment: the real game plays scripted
// sessions (calendar claim, free coins, bus purchase, levels) on one data folder and is killed
// with SIGKILL at seeded random moments. After every kill the store must be intact and hold
// exactly what the game had committed, and the next start must reach the main menu.
//
// Some starts race a second copy of the game against the first on the same folder: one of the
// two must be turned away at once, and the start count must move by one, never zero or two.
//
// SKYBUS_KILL_SEED and SKYBUS_KILLS override the seed and the number of kills; a failure prints
// the seed, the lane and the iteration so the run can be repeated.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <random>
#include <thread>

#include "RobustSupport.h"

using namespace robust;

namespace {

constexpr int kLanes = 5;  // independent data folders, each with its own game process
constexpr double kRivalShare = 0.3;  // starts that race a second copy against the first

struct BusOffer {
    int index;
    const char* name;
    int price;
};
constexpr BusOffer kLockedBuses[] = {{1, "Bus2", 5000}, {2, "Bus3", 8000}};

// Keys whose value may only grow from one start to the next.
const char* const kGrowing[] = {"_totalTimeInGame", "GameStartCount", "MY_REWARD_KEY", "_playedLevels",
                                "_totalGameOvers"};

// The session a player with this progress would play; lines depend on the store so that every
// press finds its button.
std::string SessionScript(const Rows& rows, int* menuLine) {
    std::vector<std::string> lines;
    if (IntOf(rows, "OneTime") != 1) lines.push_back("press LoadingGame.RelevantOrIrrelevantAds(ShowRelevant)");
    lines.push_back("waitfor scene MainMenu 60");
    *menuLine = static_cast<int>(lines.size());
    for (const char* l : {"wait 0.5", "press MainMenu.OnDailyRewardButtonClick", "wait 1",
                          "press @DailyRewards/Popup/Claim", "wait 0.5", "press @DailyRewards/Popup/PrizePanel/Close",
                          "wait 0.5", "press OnBackButtonClicked(5)", "wait 2",
                          "press MainMenu.OnGetFreeCoinsButtonClick", "wait 1", "ad complete", "wait 1",
                          "press MainMenu.OnMainMenuPlayButtonClicked", "wait 1.5"})
        lines.emplace_back(l);
    int coins = IntOf(rows, "Curreny");
    for (const BusOffer& b : kLockedBuses) {
        if (IntOf(rows, std::string(b.name) + "IsLocked", 1) == 0 || coins < b.price) continue;
        // The stand opens on the selected bus and the arrows go round the three.
        int selected = std::clamp(IntOf(rows, "SelectedBike"), 0, 2);
        for (int i = 0; i < (b.index - selected + 3) % 3; ++i)
            lines.insert(lines.end(), {"press MainMenu.OnRightArrowButtonClicked", "wait 0.5"});
        lines.insert(lines.end(), {"press MainMenu.OnBuyButtonClicked", "wait 1"});
        break;
    }
    int level = 1;
    while (level < 20 && IntOf(rows, "Level" + std::to_string(level + 1) + "IsLocked", 1) == 0) ++level;
    for (const std::string& l :
         {std::string("press MainMenu.OnBusSelectionPlayButtonClicked"), std::string("wait 1.5"),
          "press MainMenu.OnLevelButtonClick(" + std::to_string(level) + ")",
          std::string("press MainMenu.OnLevelSelectionPlayButtonClicked"), std::string("waitfor scene GamePlay 20"),
          std::string("wait 0.5"), std::string("ad close"), std::string("wait 0.5"), std::string("autopilot on"),
          std::string("waitfor active PlayCanvas/LevelCompletePanel true 300"), std::string("wait 2"),
          std::string("quit")})
        lines.push_back(l);
    std::string s;
    for (auto& l : lines) s += l + "\n";
    return s;
}

// Freezes the game so that nothing can commit while its store is read, and reads it. False with
// *status set when the game ended on its own before it could be stopped.
bool SnapshotWhileStopped(pid_t pid, const fs::path& store, Rows* rows, int* status, std::string* error) {
    for (int attempt = 0; attempt < 50; ++attempt) {
        kill(pid, SIGSTOP);
        // SIGSTOP is asynchronous: wait until the process really is stopped.
        if (waitpid(pid, status, WUNTRACED) == pid && !WIFSTOPPED(*status)) {
            *error = "ended";
            return false;
        }
        if (!fs::exists(store)) {
            rows->clear();
            return true;
        }
        if (ReadStore(store, rows, nullptr, error)) return true;
        // Stopped half way through updating the log's index: let it finish and try again.
        kill(pid, SIGCONT);
        usleep(1000);
    }
    return false;
}

struct LaneResult {
    int kills = 0;
    int completedRuns = 0;
    int menuChecks = 0;
    int scriptFailures = 0;
    int newerAfterKill = 0;
    int finalCoins = 0;
    int finalTime = 0;
    int busesOwned = 0;
    int levelsUnlocked = 0;
    int claims = 0;
    int refusedCopies = 0;
    int lost = 0;
    int duplicated = 0;
    std::string firstScriptFailure;
    std::vector<std::string> faults;
};

std::string Describe(const Rows& rows) {
    std::string s;
    for (auto& [k, v] : rows) s += k + "=" + v.value + " ";
    return s;
}

void RunLane(unsigned seed, int lane, int kills, LaneResult* out) {
    std::mt19937 rng(seed * 7919u + static_cast<unsigned>(lane));
    TempDir dir("kill");
    fs::path data = dir.path() / "data";
    fs::path store = data / "prefs.sqlite3";
    Rows previous;
    double typicalRun = 1.0;  // wall seconds of a whole session, learnt from the runs that finish
    auto fault = [&](int it, const std::string& what) {
        out->faults.push_back("seed " + std::to_string(seed) + " lane " + std::to_string(lane) + " iteration " +
                              std::to_string(it) + ": " + what);
    };

    for (int it = 0; out->kills < kills && it < kills * 10; ++it) {
        int menuLine = 0;
        std::string script = SessionScript(previous, &menuLine);
        fs::path scriptFile = dir.path() / "session.txt";
        WriteFile(scriptFile, script);
        // A day and an hour further on every start, so the calendar always has a prize due.
        std::time_t when = 1767261600 + static_cast<std::time_t>(it) * 25 * 3600;  // 2026-01-01T10:00Z
        std::tm tm{};
        gmtime_r(&when, &tm);
        char clock[64];
        std::strftime(clock, sizeof clock, "%Y-%m-%dT%H:%M:%S+00:00", &tm);
        fs::path log = dir.path() / ("run-" + std::to_string(it) + ".log");
        const std::vector<std::string> args = {"--headless", "--data-dir", data.string(), "--script",
                                               scriptFile.string(), "--fixed-dt", "0.02", "--clock", clock,
                                               "--ad-latency-ms", "0"};
        Child child = Spawn(args, log);
        auto isRefusal = [](int st, const std::string& text) {
            return WIFEXITED(st) && WEXITSTATUS(st) == 3 &&
                   text.find("is already running on the data folder") != std::string::npos;
        };
        // A first copy that played its whole session before the second one tried the lock.
        int priorCompleted = 0;
        // Now and then a second copy starts on the same folder a moment later, racing the first
        // through start-up: exactly one of the two may play, and the other leaves at once.
        if (std::uniform_real_distribution<double>(0, 1)(rng) < kRivalShare) {
            usleep(static_cast<useconds_t>(std::uniform_real_distribution<double>(0, 0.3)(rng) * 1e6));
            fs::path rivalLog = dir.path() / ("rival-" + std::to_string(it) + ".log");
            Child rival = Spawn(args, rivalLog);
            std::string refusedBy;
            auto t0 = std::chrono::steady_clock::now();
            int rs = 0;
            while (refusedBy.empty() && std::chrono::steady_clock::now() - t0 < std::chrono::seconds(30)) {
                for (Child* c : {&rival, &child}) {
                    if (waitpid(c->pid, &rs, WNOHANG) != c->pid) continue;
                    std::string outText = c->Output();
                    if (c == &child && WIFEXITED(rs) && WEXITSTATUS(rs) == 0) {
                        // Sessions are short: this one was over before the race began, and the
                        // second copy goes on as an ordinary next start.
                        priorCompleted = 1;
                        ++out->completedRuns;
                        refusedBy = "nobody";
                        break;
                    }
                    if (!isRefusal(rs, outText))
                        fault(it, "of two copies started together, one ended without being turned away; log:\n" +
                                      outText);
                    refusedBy = c == &rival ? "rival" : "first";
                    break;
                }
                usleep(1000);
            }
            if (refusedBy.empty()) {
                fault(it, "two copies of the game run on one data folder");
                for (Child* c : {&rival, &child}) kill(c->pid, SIGKILL), waitpid(c->pid, &rs, 0);
            }
            if (!out->faults.empty()) break;
            if (refusedBy != "nobody") ++out->refusedCopies;
            if (refusedBy == "first" || refusedBy == "nobody") {
                std::error_code ec;
                fs::remove(log, ec);
                child = rival;
                log = rivalLog;
            } else {
                std::error_code ec;
                fs::remove(rivalLog, ec);
            }
        }

        bool early = std::uniform_real_distribution<double>(0, 1)(rng) < 0.2;
        std::string menuMark = "script: line " + std::to_string(menuLine + 1) + ":";
        bool reachedMenu = false;
        bool exited = false;
        int status = 0;
        auto since = [&](std::chrono::steady_clock::time_point t) {
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
        };
        // Waits for the process to end on its own for up to `seconds`; true when it did.
        auto waitExit = [&](double seconds) {
            auto t0 = std::chrono::steady_clock::now();
            while (since(t0) < seconds) {
                if (waitpid(child.pid, &status, WNOHANG) == child.pid) return exited = true;
                if (!reachedMenu && child.Output().find(menuMark) != std::string::npos) reachedMenu = true;
                usleep(1000);
            }
            return false;
        };
        double delay;
        if (early) {
            delay = std::uniform_real_distribution<double>(0, 0.3)(rng);
            waitExit(delay);
        } else {
            auto t0 = std::chrono::steady_clock::now();
            while (!reachedMenu && !exited && since(t0) < 90) waitExit(0.005);
            if (!reachedMenu && !(priorCompleted && exited && isRefusal(status, child.Output()))) {
                fault(it, "the game did not reach the main menu after a restart; log:\n" + child.Output());
                if (!exited) kill(child.pid, SIGKILL), waitpid(child.pid, &status, 0);
                break;
            }
            ++out->menuChecks;
            delay = std::uniform_real_distribution<double>(0, typicalRun * 0.9)(rng);
            waitExit(delay);
        }

        Rows snapshot;
        if (!exited) {
            std::string err;
            if (SnapshotWhileStopped(child.pid, store, &snapshot, &status, &err)) {
                kill(child.pid, SIGKILL);
                waitpid(child.pid, &status, 0);
                ++out->kills;
            } else if (err == "ended") {
                exited = true;
            } else {
                fault(it, "the store could not be read while the game was stopped: " + err);
                kill(child.pid, SIGKILL);
                waitpid(child.pid, &status, 0);
                break;
            }
        }
        if (exited) {
            if (WIFSIGNALED(status)) {
                fault(it, "the game died of signal " + std::to_string(WTERMSIG(status)) + "; log:\n" + child.Output());
                break;
            }
            if (priorCompleted && isRefusal(status, child.Output())) {
                ++out->refusedCopies;  // it tried while the first was still finishing
            } else if (WEXITSTATUS(status) != 0) {
                ++out->scriptFailures;
                if (out->firstScriptFailure.empty()) out->firstScriptFailure = child.Output();
            } else {
                ++out->completedRuns;
                typicalRun = std::max(0.2, 0.7 * typicalRun + 0.3 * since(child.started));
            }
        }

        Rows after;
        std::string integrity, err;
        if (fs::exists(store)) {
            if (!ReadStore(store, &after, &integrity, &err)) {
                fault(it, "the store cannot be read after the kill: " + err);
                break;
            }
            if (integrity != "ok") {
                fault(it, "integrity check: " + integrity);
                break;
            }
        }
        if (!exited && after != snapshot) {
            // A commit whose log frame was written just before the stop but whose index was not yet
            // updated shows up only now. That is newer, never older: nothing seen may be missing.
            ++out->newerAfterKill;
            for (auto& [key, row] : snapshot) {
                auto f = after.find(key);
                if (f == after.end() || f->second.type != row.type)
                    fault(it, "\"" + key + "\" was committed before the kill and is gone or changed type; before: " +
                                  Describe(snapshot) + "\nafter: " + Describe(after));
            }
        }
        // One admitted copy a start: a session that went through to its quit counted exactly one,
        // and none ever counts two (two copies interleaving would lose or double it).
        int starts = IntOf(after, "GameStartCount") - IntOf(previous, "GameStartCount");
        bool completed = exited && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        bool refusedLate = priorCompleted && exited && isRefusal(status, child.Output());
        int fewest = priorCompleted + (completed ? 1 : 0);
        int most = priorCompleted + (refusedLate ? 0 : 1);
        if (starts > most) ++out->duplicated;
        if (starts < fewest) ++out->lost;
        if (starts > most || starts < fewest)
            fault(it, "the start count moved by " + std::to_string(starts) + " where " + std::to_string(fewest) +
                          " to " + std::to_string(most) + " sessions started");
        for (const char* key : kGrowing)
            if (IntOf(after, key) < IntOf(previous, key))
                fault(it, std::string("\"") + key + "\" went back from " + std::to_string(IntOf(previous, key)) +
                              " to " + std::to_string(IntOf(after, key)));
        for (auto& [key, row] : previous) {
            bool lock = key.size() > 8 && key.ends_with("IsLocked");
            if (lock && row.value == "0" && IntOf(after, key, 1) != 0) fault(it, "\"" + key + "\" was locked again");
            if (key.ends_with("EarnedStars") && IntOf(after, key) < std::stoi(row.value))
                fault(it, "\"" + key + "\" lost stars");
        }
        if (!out->faults.empty()) break;
        previous = std::move(after);
        std::error_code ec;
        fs::remove(log, ec);
    }
    out->finalCoins = IntOf(previous, "Curreny");
    out->finalTime = IntOf(previous, "_totalTimeInGame");
    out->busesOwned = 1 + (IntOf(previous, "Bus2IsLocked", 1) == 0) + (IntOf(previous, "Bus3IsLocked", 1) == 0);
    for (int l = 1; l <= 20; ++l) out->levelsUnlocked += IntOf(previous, "Level" + std::to_string(l) + "IsLocked", 1) == 0;
    out->claims = IntOf(previous, "MY_REWARD_KEY") / 500;
}

}  // namespace

TEST(CrashSafety, ProgressSurvivesKillsAtRandomMoments) {
    unsigned seed = 20261223;
    int kills = 200;
    if (const char* s = std::getenv("SKYBUS_KILL_SEED")) seed = static_cast<unsigned>(std::strtoul(s, nullptr, 10));
    if (const char* k = std::getenv("SKYBUS_KILLS")) kills = std::max(kLanes, std::atoi(k));

    std::vector<LaneResult> results(kLanes);
    std::vector<std::thread> lanes;
    for (int l = 0; l < kLanes; ++l)
        lanes.emplace_back(RunLane, seed, l, (kills + kLanes - 1) / kLanes, &results[l]);
    for (auto& t : lanes) t.join();

    LaneResult total;
    for (auto& r : results) {
        total.kills += r.kills;
        total.completedRuns += r.completedRuns;
        total.menuChecks += r.menuChecks;
        total.scriptFailures += r.scriptFailures;
        total.newerAfterKill += r.newerAfterKill;
        total.refusedCopies += r.refusedCopies;
        total.lost += r.lost;
        total.duplicated += r.duplicated;
        for (auto& f : r.faults) ADD_FAILURE() << f;
        if (total.firstScriptFailure.empty()) total.firstScriptFailure = r.firstScriptFailure;
        std::printf("lane: kills %d, finished sessions %d, coins %d, play time %d s, buses %d, levels open %d, "
                    "calendar claims %d\n",
                    r.kills, r.completedRuns, r.finalCoins, r.finalTime, r.busesOwned, r.levelsUnlocked, r.claims);
    }
    std::printf("seed %u: %d kills, %d menu checks after a restart, %d finished sessions, %d failed scripts, "
                "%d kills where a commit landed between the stop and the kill\n",
                seed, total.kills, total.menuChecks, total.completedRuns, total.scriptFailures, total.newerAfterKill);
    std::printf("%d second copies turned away; %d lost and %d duplicated values\n", total.refusedCopies, total.lost,
                total.duplicated);
    if (!total.firstScriptFailure.empty()) {
        // The failing step is the last script line the game logged.
        auto& out = total.firstScriptFailure;
        auto at = out.rfind("script: line ");
        std::printf("first failed session step: %s\n", out.substr(at == std::string::npos ? 0 : at, 300).c_str());
    }
    EXPECT_GE(total.kills, kills);
    // A session script that stops early is not a storage fault, but it means the kills no longer
    // land in the middle of real progress.
    EXPECT_LE(total.scriptFailures, total.completedRuns) << "first failed session:\n" << total.firstScriptFailure;
}
