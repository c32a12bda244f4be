#pragma once
// Starting a program for a benchmark and reading what it and its children use: CPU time from
// /proc/PID/stat, resident memory from smaps. Programs that start through a shell script (as some
// games do) are followed into their children.
#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ProcessMemory.h"

namespace bench {

// Starts argv[0] with its output thrown away; `env` entries ("NAME=value") are added.
inline pid_t Launch(const std::vector<std::string>& argv, const std::vector<std::string>& env = {}) {
    std::fflush(nullptr);  // or the child would print what this process has not printed yet
    pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);  // its own group, so the whole tree can be stopped at once
        for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
        if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr)) _exit(126);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    if (pid > 0) setpgid(pid, pid);
    return pid;
}

// The process and everything it started, still running.
inline std::vector<pid_t> Tree(pid_t root) {
    std::vector<std::pair<pid_t, pid_t>> parent;  // pid, ppid
    if (DIR* d = opendir("/proc")) {
        while (dirent* e = readdir(d)) {
            pid_t pid = std::atoi(e->d_name);
            if (pid <= 0) continue;
            std::string stat = ReadFile("/proc/" + std::string(e->d_name) + "/stat");
            auto close = stat.rfind(')');
            if (close == std::string::npos) continue;
            char state = 0;
            int ppid = 0;
            if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && state != 'Z')
                parent.emplace_back(pid, ppid);
        }
        closedir(d);
    }
    std::vector<pid_t> tree{root};
    for (size_t i = 0; i < tree.size(); ++i)
        for (auto [pid, ppid] : parent)
            if (ppid == tree[i]) tree.push_back(pid);
    return tree;
}

// User plus system CPU seconds of one process.
inline double CpuSeconds(pid_t pid) {
    std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    auto close = stat.rfind(')');
    if (close == std::string::npos) return 0;
    std::vector<std::string> f;
    std::string field;
    for (char c : stat.substr(close + 2)) {
        if (c == ' ') {
            f.push_back(field);
            field.clear();
        } else {
            field += c;
        }
    }
    if (f.size() < 13) return 0;
    // Fields 14 and 15 of the line (utime, stime); f starts at field 3.
    return (std::atof(f[11].c_str()) + std::atof(f[12].c_str())) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

inline double TreeCpuSeconds(pid_t root) {
    double s = 0;
    for (pid_t p : Tree(root)) s += CpuSeconds(p);
    return s;
}

// The largest process of the tree by resident memory, with its smaps; for the peak's breakdown.
inline std::pair<size_t, std::string> LargestResident(pid_t root) {
    std::pair<size_t, std::string> best{0, {}};
    for (pid_t p : Tree(root)) {
        const std::string dir = "/proc/" + std::to_string(p);
        size_t rss = RssOf(ReadFile(dir + "/smaps_rollup"));
        if (rss > best.first) best = {rss, dir};
    }
    return best;
}

inline void StopTree(pid_t root) {
    kill(-root, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        int status = 0;
        if (waitpid(root, &status, WNOHANG) == root) break;
        usleep(20000);
        if (i == 75) kill(-root, SIGKILL);
    }
    kill(-root, SIGKILL);
    while (waitpid(-root, nullptr, WNOHANG) > 0) {
    }
}

}  // namespace bench
