#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace sky {

// Plain diagnostic lines, no levels, to standard error. A line longer than kMaxLogLine is cut
// there, so no stored value or file content can flood the log, whoever quotes it.
inline constexpr size_t kMaxLogLine = 4096;
void Log(std::string_view line);

// Text as it may be quoted in a message: at most maxBytes of it (never splitting a UTF-8
// character), followed by how long it really was when it had to be cut.
std::string Abbreviate(std::string_view text, size_t maxBytes = 200);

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
