// Peak resident memory of the windowed demo: the game's own main (`skybus --demo`) runs in a child
// process while this one samples the child's /proc/PID/smaps every 20 ms and keeps the sample with
// the most resident memory. Printed: the kernel's high-water mark (what `time -v` calls the
// maximum resident set size), when the peak came (the game's last log lines before it), and what
// was resident then: library code and constants by library, the libraries' relocated data, the
// heap, other anonymous mappings by size, shared memory. Run under a display:
//     xvfb-run -a -s "-screen 0 1920x1080x24" bench_memory [runs]
// With several runs it also prints the median high-water mark. A first run on a machine compiles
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

#include "app/Game.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Mapping {
    std::string name;  // path, [heap], [stack], or empty
    size_t size = 0, rss = 0, anonymous = 0;
    bool shared = false;
};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

size_t RssOf(const std::string& rollup) {
    auto at = rollup.find("\nRss:");
    return at == std::string::npos ? 0 : std::strtoull(rollup.c_str() + at + 5, nullptr, 10) * 1024;
}

std::vector<Mapping> ParseSmaps(const std::string& text) {
    std::vector<Mapping> maps;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        unsigned long long b = 0, e = 0;
        char perms[8] = {};
        if (std::sscanf(line.c_str(), "%llx-%llx %7s", &b, &e, perms) == 3 && line.find(':') > line.find(' ')) {
            Mapping m;
            m.size = static_cast<size_t>(e - b);
            m.shared = perms[3] == 's';
            std::istringstream fields(line);
            std::string skip;
            for (int i = 0; i < 5; ++i) fields >> skip;
            std::getline(fields >> std::ws, m.name);
            maps.push_back(m);
            continue;
        }
        if (maps.empty()) continue;
        if (line.rfind("Rss:", 0) == 0) maps.back().rss = std::strtoull(line.c_str() + 4, nullptr, 10) * 1024;
        if (line.rfind("Anonymous:", 0) == 0) maps.back().anonymous = std::strtoull(line.c_str() + 10, nullptr, 10) * 1024;
    }
    return maps;
}

double Mb(size_t bytes) { return static_cast<double>(bytes) / 1048576.0; }

void PrintBreakdown(const std::vector<Mapping>& maps) {
    std::map<std::string, size_t> code;
    size_t codeTotal = 0, relocated = 0, heap = 0, shared = 0, anonTotal = 0;
    std::vector<size_t> anon;
    for (const Mapping& m : maps) {
        if (m.shared) {
            shared += m.rss;
        } else if (!m.name.empty() && m.name[0] == '/') {
            std::string lib = m.name.substr(m.name.rfind('/') + 1);
            code[lib] += m.rss - m.anonymous;
            codeTotal += m.rss - m.anonymous;
            relocated += m.anonymous;
        } else if (m.name == "[heap]") {
            heap += m.rss;
        } else if (m.rss > 0) {
            anon.push_back(m.rss);
            anonTotal += m.rss;
        }
    }
    std::vector<std::pair<size_t, std::string>> libs;
    for (auto& [name, bytes] : code) libs.emplace_back(bytes, name);
    std::sort(libs.rbegin(), libs.rend());
    std::sort(anon.rbegin(), anon.rend());
    std::printf("  library code and constants    %7.1f MB:", Mb(codeTotal));
    for (size_t i = 0; i < libs.size() && i < 5; ++i) std::printf(" %s %.1f,", libs[i].second.c_str(), Mb(libs[i].first));
    std::printf(" ...\n  library relocated data        %7.1f MB\n", Mb(relocated));
    std::printf("  heap                          %7.1f MB\n", Mb(heap));
    std::printf("  other anonymous mappings      %7.1f MB: largest", Mb(anonTotal));
    for (size_t i = 0; i < anon.size() && i < 6; ++i) std::printf(" %.1f", Mb(anon[i]));
    std::printf(" MB\n  shared memory                 %7.1f MB\n", Mb(shared));
}

struct Run {
    size_t highWater = 0;  // bytes, from the kernel at exit
    int status = 0;
};

Run Once(const char* self, bool print) {
    int err[2];
    if (pipe(err) != 0) return {};
    const auto start = Clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        dup2(err[1], STDERR_FILENO);
        close(err[0]);
        close(err[1]);
        execl(self, self, "child", static_cast<char*>(nullptr));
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
        if (RssOf(ReadFile(proc + "/smaps_rollup")) <= peak) continue;
        std::string smaps = ReadFile(proc + "/smaps");
        size_t rss = 0;
        for (const Mapping& m : ParseSmaps(smaps)) rss += m.rss;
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
    if (print) {
        std::printf("high-water mark %.1f MB; peak sample %.1f MB at %.1f s\n  the game's last lines then: %s\n",
                    Mb(run.highWater), Mb(peak), peakAt, peakAfter.c_str());
        PrintBreakdown(ParseSmaps(peakSmaps));
    }
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "child") {
        char name[] = "skybus", demo[] = "--demo";
        char* args[] = {name, demo, nullptr};
        // The demo's own line on standard output is not part of the figure.
        if (!std::freopen("/dev/null", "w", stdout)) return 1;
        return sky::RunGame(2, args);
    }
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
    std::vector<double> marks;
    for (int r = 0; r < runs; ++r) {
        Run run = Once("/proc/self/exe", r == 0);
        if (!WIFEXITED(run.status) || WEXITSTATUS(run.status) != 0) {
            std::fprintf(stderr, "bench_memory: the demo failed (is there a display? see xvfb-run above)\n");
            return 1;
        }
        marks.push_back(Mb(run.highWater));
    }
    if (runs > 1) {
        std::sort(marks.begin(), marks.end());
        std::printf("%d runs: median high-water mark %.1f MB (min %.1f, max %.1f)\n", runs, marks[marks.size() / 2],
                    marks.front(), marks.back());
    }
    return 0;
}
