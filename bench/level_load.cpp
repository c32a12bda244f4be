// What opening a level costs the game itself: the driving scene loaded the way pressing play in the
// level grid ends (after the Loading screen's fixed 3 s sequence, which is left out), up to and
// including the first frame the bus is driven in, and how much memory the driving scene takes.
// Headless, one fresh process per run so each run starts cold and the memory high-water mark
// belongs to that run alone:
//     bench_level_load [runs] [level]        (defaults: 9 runs, level 1)
// Runs 0 makes one run in this very process, for a heap profiler that does not follow a fork.
// Printed: min/median/max of the time to the first driven frame, of the process's peak resident
// memory (VmHWM) and of what the driving scene added to the menu's resident memory.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "app/Demo.h"
#include "app/GameSession.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/platform/Log.h"
#include "GameServices.h"

namespace {

// A /proc/self/status field in kB.
long StatusKb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::strtol(line.c_str() + key.size(), nullptr, 10);
    return -1;
}

struct Sample {
    double ms = 0;      // load to first driven frame
    long peakKb = 0;    // process high-water mark
    long sceneKb = 0;   // resident memory the driving scene added over the menu
};

// One cold run in this process; written to `out` as three numbers.
int RunOnce(int level, FILE* out) {
    sky::SetLogQuiet(true);
    sky::GameSession session;
    if (!session.ok()) {
        std::fprintf(stderr, "session: %s\n", session.error().c_str());
        return 2;
    }
    sky::Engine& e = session.engine();
    sky::GameManager* gm = StartServices(e);
    session.Frames(2);
    if (!e.LoadSceneNow("MainMenu")) return 3;
    session.Frames(30);
    const long menuKb = StatusKb("VmRSS");

    gm->SelectedImpossibleTrackLevel = gm->ImpossibleTracksLevelsDataList.at(static_cast<size_t>(level - 1));
    gm->SelectedBusIndex = 0;
    gm->IsGameEnded = false;
    const auto t0 = std::chrono::steady_clock::now();
    if (!e.LoadSceneNow("GamePlay")) return 4;
    std::string err;
    if (!sky::SetAutopilot(e, true, &err)) return 5;
    e.Frame(1.0 / 60.0);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    session.Frames(120);  // two seconds of driving: the physics and the bus settle at their size
    std::fprintf(out, "%.3f %ld %ld\n", ms, StatusKb("VmHWM"), StatusKb("VmRSS") - menuKb);
    return 0;
}

template <class T>
void Line(const char* what, std::vector<T> v, const char* unit, double scale) {
    std::sort(v.begin(), v.end());
    std::printf("%-34s min %8.1f  median %8.1f  max %8.1f %s\n", what, v.front() * scale, v[v.size() / 2] * scale,
                v.back() * scale, unit);
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(0, std::atoi(argv[1])) : 9;
    const int level = argc > 2 ? std::clamp(std::atoi(argv[2]), 1, 20) : 1;
    if (runs == 0) return RunOnce(level, stdout);
    std::vector<Sample> samples;
    for (int i = 0; i < runs; ++i) {
        int fds[2];
        if (pipe(fds) != 0) return 1;
        pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            FILE* out = fdopen(fds[1], "w");
            int rc = RunOnce(level, out);
            std::fclose(out);
            _exit(rc);
        }
        close(fds[1]);
        FILE* in = fdopen(fds[0], "r");
        Sample s;
        const bool read = std::fscanf(in, "%lf %ld %ld", &s.ms, &s.peakKb, &s.sceneKb) == 3;
        std::fclose(in);
        int status = 0;
        waitpid(pid, &status, 0);
        if (!read || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "run %d failed (status %d)\n", i + 1, status);
            return 1;
        }
        samples.push_back(s);
    }
    std::vector<double> ms, peak, scene;
    for (const Sample& s : samples) {
        ms.push_back(s.ms);
        peak.push_back(static_cast<double>(s.peakKb));
        scene.push_back(static_cast<double>(s.sceneKb));
    }
    std::printf("level %d, %d runs\n", level, runs);
    Line("play to first driven frame", ms, "ms", 1.0);
    Line("peak resident memory", peak, "MiB", 1.0 / 1024.0);
    Line("driving scene over the menu", scene, "MiB", 1.0 / 1024.0);
    return 0;
}
