// Where the game's first start spends its time before the first frame: the same steps as the
// desktop program (session with window and sound, the Loading scene, the first frame), each
// stamped in milliseconds since the process was forked, so program loading is included.
// Run under a display, once per fresh process:
//     xvfb-run -a -s "-screen 0 1920x1080x24" bench_startup [runs]
// With a count it starts itself that many times and prints the median of each step.
// `bench_startup clips` times the audio device probe and the synthesis of every clip on its own.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "app/GameSession.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/SynthClips.h"
#include "app/Window.h"
#include "engine/core/Engine.h"
#include "engine/platform/Log.h"

using namespace sky;

namespace {


int Clips() {
    {
        // The device probe on its own (SDL's audio subsystem and the default output).
        auto t0 = std::chrono::steady_clock::now();
        AudioMixer mixer;
        const bool open = mixer.OpenDevice();
        mixer.CloseDevice();
        std::printf("audio device %s: %.1f ms\n", open ? "opened" : "absent",
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::printf("%-10s %10s %10s\n", "clip", "ms", "MB");
    for (const std::string& name : SynthClips::Names()) {
        auto t0 = std::chrono::steady_clock::now();
        ClipRef c = SynthClips::Get(name);
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        std::printf("%-10s %10.1f %10.2f\n", name.c_str(), ms,
                    static_cast<double>(c->samples.size() * sizeof(c->samples[0])) / 1048576.0);
    }
    return 0;
}

// One start, printed as "step ms" lines for the parent to collect. The parent passes the moment
// it forked: the kernel keeps a process's start time in 10 ms ticks, which would add 0-10 ms to
// every step. Started by hand, that start time is all there is.
int Once(const char* forkedAt) {
    const double forked = forkedAt ? std::strtod(forkedAt, nullptr) : -1.0;
    auto sinceStart = [forked] { return forked >= 0.0 ? MillisecondsSinceBoot() - forked : MillisecondsSinceProcessStart(); };
    const double enter = sinceStart();
    SetLogQuiet(true);
    const std::filesystem::path data = std::filesystem::temp_directory_path() / ("skybus-startup-" + std::to_string(getpid()));
    std::filesystem::remove_all(data);
    {
        SessionOptions so;
        so.headless = false;
        so.fixedDt = 0;
        so.dataDir = data;
        LogCapture log;
        GameSession session(so);
        const double opened = sinceStart();
        if (!session.ok() || !session.Start("Loading")) {
            std::fprintf(stderr, "bench_startup: %s\n", session.error().c_str());
            return 1;
        }
        const double loaded = sinceStart();
        session.Step(1.0 / 60.0);
        const double shown = sinceStart();
        for (int i = 0; i < 30; ++i) session.Step(1.0 / 60.0);
        const double settled = sinceStart();
        std::printf("main %.1f\nsession %.1f\nscene %.1f\nframe %.1f\nshown %.1f\nlater30 %.1f\n", enter,
                    opened - enter, loaded - opened, shown - loaded, shown, settled - shown);
        for (const std::string& l : log.lines())
            if (l.find("first frame") != std::string::npos) std::printf("# %s\n", l.c_str());
    }
    std::filesystem::remove_all(data);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "clips") return Clips();
    if (argc > 1 && std::string(argv[1]) == "once") return Once(argc > 2 ? argv[2] : nullptr);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    std::map<std::string, std::vector<double>> steps;
    std::vector<std::string> order;
    for (int r = 0; r < runs; ++r) {
        int fds[2];
        if (pipe(fds) != 0) return 1;
        char forkedAt[32];
        std::snprintf(forkedAt, sizeof forkedAt, "%.4f", MillisecondsSinceBoot());
        pid_t pid = fork();
        if (pid == 0) {
            dup2(fds[1], STDOUT_FILENO);
            close(fds[0]);
            execl("/proc/self/exe", argv[0], "once", forkedAt, static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string out;
        char buf[512];
        for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
        close(fds[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return 1;
        std::istringstream lines(out);
        std::string name;
        double v;
        while (lines >> name) {
            if (name == "#") {
                std::getline(lines, name);
                continue;
            }
            lines >> v;
            if (!steps.count(name)) order.push_back(name);
            steps[name].push_back(v);
        }
    }
    std::printf("first start, Loading scene, %d fresh processes; medians in ms (min, max)\n", runs);
    for (const std::string& name : order) {
        auto v = steps[name];
        std::sort(v.begin(), v.end());
        std::printf("%-8s %8.1f  (%.1f, %.1f)\n", name.c_str(), v[v.size() / 2], v.front(), v.back());
    }
    std::printf("main: program and libraries loaded; session: data folder, engine, window, sound;\n"
                "scene: the Loading scene built; frame: the first frame rendered and shown;\n"
                "shown: first frame since process start; later30: the next 30 frames\n");
    return 0;
}
