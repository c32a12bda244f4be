#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace sky {

// Plain diagnostic lines, no levels, to standard error.
void Log(std::string_view line);

// While alive, every logged line is also kept here (tests assert on them). Thread-safe.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    std::vector<std::string> lines() const;
    bool Contains(std::string_view fragment) const;
    int Count(std::string_view fragment) const;
    void Clear();

private:
    LogCapture* previous_;
};

// Silences standard error output of the log (benchmarks, noisy tests); lines still reach captures.
void SetLogQuiet(bool quiet);

}  // namespace sky
