/*
 * Collects one wall-clock sample per Time call; Report then sorts them in place and reads the
 * counters off by position.
 */
#pragma once
// Per-frame timings reported as median and p99 counters (microseconds) of a Google Benchmark run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

struct FrameStats {
    std::vector<double> us;
    template <class F>
    void Time(F&& f) {
        auto t0 = std::chrono::steady_clock::now();
        f();
        us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    void Report(benchmark::State& state) {
        if (us.empty()) return;
        std::sort(us.begin(), us.end());
        state.counters["median_us"] = us[us.size() / 2];
        // The index is cut to a whole number: 6000 samples give 0.99 * 5999 = 5939.01, so element
        // 5939.
        state.counters["p99_us"] = us[static_cast<size_t>(0.99 * static_cast<double>(us.size() - 1))];
        state.counters["max_us"] = us.back();
    }
};
