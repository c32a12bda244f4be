// Peak resident memory of the windowed demo: the game's own main (`skybus --demo`) runs in a child
// process while this one samples the child's /proc/PID/smaps every 20 ms and keeps the sample with
// the most resident memory. Printed: the kernel's high-water mark (what `time -v` calls the
// maximum resident set size), when the peak came (the game's last log lines before it), and what
// was resident then: library code and constants by library, the libraries' relocated data, the
// heap, other anonymous mappings by size, shared memory. Run under a display:
//     xvfb-run -a -s "-screen 0 1920x1080x24" bench_memory [runs]
//     bench_memory [runs] headless   the same demo without a window, GL driver or sound device
// With several runs it prints min/median/max of the high-water mark and of the game's own share
// (everything but the GL driver's libraries and the shader code it compiles; see ProcessMemory.h). A first run on a machine compiles
// every shader afresh (the driver's disk cache is cold) and is some megabytes higher.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "ProcessMemory.h"
#include "app/Game.h"

namespace {

using bench::Mb;
using Clock = std::chrono::steady_clock;

struct Run {
    size_t highWater = 0;  // bytes, from the kernel at exit
    size_t ownAtPeak = 0;  // the game's own share in the peak sample
    int status = 0;
};

Run Once(const char* self, bool headless, bool print, const bench::DriverLibraries& driver) {
    int err[2];
    if (pipe(err) != 0) return {};
    const auto start = Clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        dup2(err[1], STDERR_FILENO);
        close(err[0]);
        close(err[1]);
        execl(self, self, headless ? "child-headless" : "child", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(err[1]);
    const std::string proc = "/proc/" + std::to_string(pid);
    size_t peak = 0;
    double peakAt = 0;
    std::string peakSmaps, peakAfter, partial;
    std::vector<std::string> recent;  // the game's last log lines
    pollfd pfd{err[0], POLLIN, 0};
    for (bool open = true; open;) {
        if (poll(&pfd, 1, 20) > 0) {
            char buf[4096];
            ssize_t n = read(err[0], buf, sizeof buf);
            if (n <= 0) {
                open = false;
            } else {
                partial.append(buf, static_cast<size_t>(n));
                for (size_t nl; (nl = partial.find('\n')) != std::string::npos; partial.erase(0, nl + 1))
                    if (nl > 0) {
                        recent.push_back(partial.substr(0, nl));
                        if (recent.size() > 3) recent.erase(recent.begin());
                    }
            }
        }
        // The rollup is cheap; the full listing is read only when it may hold a new peak, and it
        // counts only if it still does (the game may have released pages in between).
        if (bench::RssOf(bench::ReadFile(proc + "/smaps_rollup")) <= peak) continue;
        std::string smaps = bench::ReadFile(proc + "/smaps");
        size_t rss = 0;
        for (const bench::Mapping& m : bench::ParseSmaps(smaps)) rss += m.rss;
        if (rss <= peak) continue;
        peak = rss;
        peakSmaps = std::move(smaps);
        peakAt = std::chrono::duration<double>(Clock::now() - start).count();
        peakAfter.clear();
        for (const std::string& l : recent) peakAfter += (peakAfter.empty() ? "" : " | ") + l;
    }
    close(err[0]);
    Run run;
    rusage usage{};
    wait4(pid, &run.status, 0, &usage);
    run.highWater = static_cast<size_t>(usage.ru_maxrss) * 1024;
    const bench::Breakdown b = bench::Analyse(bench::ParseSmaps(peakSmaps), driver);
    run.ownAtPeak = b.own();
    if (print) {
        std::printf("high-water mark %.1f MB; peak sample %.1f MB at %.1f s\n  the game's last lines then: %s\n",
                    Mb(run.highWater), Mb(peak), peakAt, peakAfter.c_str());
        bench::PrintBreakdown(b);
    }
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && (std::string(argv[1]) == "child" || std::string(argv[1]) == "child-headless")) {
        char name[] = "skybus", demo[] = "--demo", headless[] = "--headless";
        char* args[] = {name, demo, headless, nullptr};
        // The demo's own line on standard output is not part of the figure.
        if (!std::freopen("/dev/null", "w", stdout)) return 1;
        return sky::RunGame(std::string(argv[1]) == "child" ? 2 : 3, args);
    }
    int runs = 1;
    bool headless = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "headless")
            headless = true;
        else
            runs = std::max(1, std::atoi(argv[i]));
    }
    const bench::DriverLibraries driver("/proc/self/exe");
    std::printf("the demo, %s\n", headless ? "headless (no window, no GL driver, no sound device)" : "in a window at quality 1");
    std::vector<double> marks, own;
    for (int r = 0; r < runs; ++r) {
        Run run = Once("/proc/self/exe", headless, r == 0, driver);
        if (!WIFEXITED(run.status) || WEXITSTATUS(run.status) != 0) {
            std::fprintf(stderr, "bench_memory: the demo failed (is there a display? see xvfb-run above)\n");
            return 1;
        }
        marks.push_back(Mb(run.highWater));
        own.push_back(Mb(run.ownAtPeak));
    }
    std::sort(marks.begin(), marks.end());
    std::sort(own.begin(), own.end());
    std::printf("%d runs: high-water mark median %.1f MB (min %.1f, max %.1f); the game's own share at the peak "
                "median %.1f MB (min %.1f, max %.1f)\n",
                runs, marks[marks.size() / 2], marks.front(), marks.back(), own[own.size() / 2], own.front(), own.back());
    return 0;
}
