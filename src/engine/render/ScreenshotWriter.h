#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sky {

// Encodes frames to PNG on a thread of its own so that a screenshot never stalls the frame loop.
//
// A file goes only into its own folder under a plain name. It is written to a temporary file
// beside it and renamed into place, so a reader never sees half a picture; an existing file of
// that name is replaced only when it is one of the game's own screenshots (they carry a marker
// the writer checks), and a failure removes nothing but the temporary file.
class ScreenshotWriter {
public:
    // Frames waiting to be encoded; a caller past it waits for one to finish, so memory stays
    // flat however many screenshots are asked for.
    static constexpr size_t kMaxQueued = 3;

    // A name that stays in its folder: not empty, no path separator, no "..", not hidden, no
    // control characters, at most 200 bytes. False with the reason otherwise.
    static bool IsPlainName(const std::string& name, std::string* why);

    ScreenshotWriter();
    ~ScreenshotWriter();  // finishes every queued file
    ScreenshotWriter(const ScreenshotWriter&) = delete;
    ScreenshotWriter& operator=(const ScreenshotWriter&) = delete;

    // RGB rows as GL reads them (bottom row first); the writer flips them. The files are opaque:
    // the window shows straight colours, while a half-transparent UI pass leaves its alpha below
    // 1, which an image viewer would show as holes; a quarter less to hold while it waits, too.
    // `file` is the folder and a plain name; anything else is refused (counted as failed, false).
    bool Enqueue(std::filesystem::path file, int width, int height, std::vector<uint8_t> rgbBottomUp);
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
    static bool Write(const Job& job, std::string* why);
    // Writes one shot and counts it, on the writer thread or, without threads, at once.
    void Finish(Job job);

    mutable std::mutex mutex_;
    std::condition_variable wake_, idle_, room_;
    std::deque<Job> jobs_;
    bool busy_ = false;
    bool stop_ = false;
    int written_ = 0, failed_ = 0;
    std::thread thread_;
};

}  // namespace sky
