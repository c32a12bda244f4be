// skybus and a peer side by side on this machine, started in turns so that both see the same
// moments of a busy machine: time from start to first content on screen (watched from outside),
// peak resident memory with the GL driver's share split off (ProcessMemory.h), and CPU while
// resting in the main menu. The peer is TORCS from Debian (`make bench-peers` installs it).
//     xvfb-run -a -s "-screen 0 1280x720x24" bench_peers [runs]
// Both start warm: one start of each is made first and not counted; skybus starts with the first-start
// questions answered, so both rest in their main menus.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ProcessTree.h"
#include "ScreenWatch.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kPeerScript = "/usr/games/torcs";
constexpr const char* kPeerBinary = "/usr/lib/x86_64-linux-gnu/torcs/torcs-bin";
constexpr double kWatchMs = 5000, kIdleFromMs = 6000, kIdleToMs = 11000;

struct Figures {
    double firstContentMs = -1;
    size_t peak = 0;
    bench::Breakdown atPeak;
    double idleCores = 0;
};

Figures Measure(bench::ScreenWatch& screen, const std::vector<std::string>& argv, const std::vector<std::string>& env,
                const bench::DriverLibraries& driver) {
    Figures f;
    screen.Start();
    const pid_t pid = bench::Launch(argv, env);
    std::string peakSmaps;
    double cpuFrom = 0;
    for (;;) {
        const double t = screen.Elapsed();
        if (t >= kIdleToMs) break;
        if (t < kWatchMs && f.firstContentMs < 0) {
            screen.WatchUntil(t + 1);  // one grab
            f.firstContentMs = screen.FirstContent();
        } else {
            usleep(t < kIdleFromMs ? 20000 : 250000);  // no screen grabs while the idle cost is counted
        }
        auto [rss, dir] = bench::LargestResident(pid);
        if (rss > f.peak) {
            std::string smaps = bench::ReadFile(dir + "/smaps");
            if (!smaps.empty()) {
                f.peak = rss;
                peakSmaps = std::move(smaps);
            }
        }
        if (cpuFrom == 0 && screen.Elapsed() >= kIdleFromMs) cpuFrom = bench::TreeCpuSeconds(pid);
    }
    f.idleCores = (bench::TreeCpuSeconds(pid) - cpuFrom) / ((kIdleToMs - kIdleFromMs) / 1000.0);
    bench::StopTree(pid);
    usleep(300000);
    f.atPeak = bench::Analyse(bench::ParseSmaps(peakSmaps), driver);
    return f;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void Row(const char* what, const char* unit, const std::vector<double>& ours, const std::vector<double>& theirs) {
    auto mm = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        char buf[64];
        std::snprintf(buf, sizeof buf, "%7.1f %7.1f %7.1f", v.front(), v[v.size() / 2], v.back());
        return std::string(buf);
    };
    std::printf("%-30s %-3s  %s   %s   %.2f\n", what, unit, mm(ours).c_str(), mm(theirs).c_str(), Median(ours) / Median(theirs));
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    // One connection for the whole run: when its last client leaves, the X server resets, and a
    // connection opened during the reset fails.
    bench::ScreenWatch screen;
    if (!screen.ok()) {
        std::fprintf(stderr, "bench_peers: no display (run it under xvfb-run)\n");
        return 1;
    }
    if (!fs::exists(kPeerScript)) {
        std::fprintf(stderr, "bench_peers: %s is not installed (make bench-peers installs it)\n", kPeerScript);
        return 1;
    }
    const fs::path work = fs::temp_directory_path() / ("skybus-peers-" + std::to_string(getpid()));
    fs::remove_all(work);
    fs::create_directories(work / "peer-home");
    // skybus with its first-start questions answered, so that it rests in the main menu.
    const fs::path seed = work / "seed", script = work / "seed.txt";
    std::ofstream(script) << "press LoadingGame.RelevantOrIrrelevantAds(ShowRelevant)\nwaitfor scene MainMenu 10\nquit\n";
    if (std::system(("'" + std::string(SKYBUS_BINARY) + "' --headless --data-dir '" + seed.string() + "' --script '" +
                     script.string() + "' >/dev/null 2>&1").c_str()) != 0) {
        std::fprintf(stderr, "bench_peers: could not prepare skybus's data folder\n");
        return 1;
    }
    auto ours = [&](int n) {
        const fs::path d = work / ("data" + std::to_string(n));
        fs::remove_all(d);
        fs::copy(seed, d, fs::copy_options::recursive);
        return std::vector<std::string>{SKYBUS_BINARY, "--data-dir", d.string()};
    };
    const std::vector<std::string> peer{kPeerScript}, peerEnv{"HOME=" + (work / "peer-home").string()};
    const bench::DriverLibraries ourDriver(SKYBUS_BINARY), peerDriver(kPeerBinary);

    Measure(screen, ours(0), {}, ourDriver);  // warm starts from here on
    Measure(screen, peer, peerEnv, peerDriver);
    std::vector<double> first[2], peak[2], own[2], driver[2], idle[2];
    for (int r = 0; r < runs; ++r)
        for (int who = 0; who < 2; ++who) {
            const Figures f = who == 0 ? Measure(screen, ours(r + 1), {}, ourDriver) : Measure(screen, peer, peerEnv, peerDriver);
            first[who].push_back(f.firstContentMs);
            peak[who].push_back(bench::Mb(f.peak));
            own[who].push_back(bench::Mb(f.atPeak.own()));
            driver[who].push_back(bench::Mb(f.atPeak.driver()));
            idle[who].push_back(f.idleCores * 100.0);
            if (r == 0) {
                std::printf("%s at its peak:\n", who == 0 ? "skybus" : "TORCS");
                bench::PrintBreakdown(f.atPeak);
            }
        }
    fs::remove_all(work);
    std::printf("\n%d runs each, interleaved          skybus: min  median     max   TORCS: min  median     max   ratio\n", runs);
    Row("start to first content", "ms", first[0], first[1]);
    Row("peak resident memory", "MB", peak[0], peak[1]);
    Row("  the driver's share", "MB", driver[0], driver[1]);
    Row("  the program's own share", "MB", own[0], own[1]);
    Row("CPU resting in the main menu", "%", idle[0], idle[1]);
    return 0;
}
