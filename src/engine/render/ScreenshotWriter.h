#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

namespace sky {

// Encodes frames to PNG on a thread of its own so that a screenshot never stalls the frame loop.
class ScreenshotWriter {
public:
    ScreenshotWriter();
    ~ScreenshotWriter();  // finishes every queued file
    ScreenshotWriter(const ScreenshotWriter&) = delete;
    ScreenshotWriter& operator=(const ScreenshotWriter&) = delete;

    // RGB rows as GL reads them (bottom row first); the writer flips them. The files are opaque:
    // the window shows straight colours, while a half-transparent UI pass leaves its alpha below
    // 1, which an image viewer would show as holes; a quarter less to hold while it waits, too.
    void Enqueue(std::filesystem::path file, int width, int height, std::vector<uint8_t> rgbBottomUp);
    // Blocks until every queued file is written (tests, quitting).
    void Flush();
    int written() const;
    int failed() const;

private:
    struct Job {
        std::filesystem::path file;
        int width = 0, height = 0;
        std::vector<uint8_t> pixels;
    };
    void Run();

    mutable std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::deque<Job> jobs_;
    bool busy_ = false;
    bool stop_ = false;
    int written_ = 0, failed_ = 0;
    std::thread thread_;
};

}  // namespace sky
