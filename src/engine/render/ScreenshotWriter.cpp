#include "engine/render/ScreenshotWriter.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

#include <algorithm>

#include "engine/platform/Log.h"

namespace sky {

ScreenshotWriter::ScreenshotWriter() : thread_([this] { Run(); }) {}

ScreenshotWriter::~ScreenshotWriter() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void ScreenshotWriter::Enqueue(std::filesystem::path file, int width, int height, std::vector<uint8_t> pixels) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        jobs_.push_back({std::move(file), width, height, std::move(pixels)});
    }
    wake_.notify_one();
}

void ScreenshotWriter::Flush() {
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return jobs_.empty() && !busy_; });
}

int ScreenshotWriter::written() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return written_;
}

int ScreenshotWriter::failed() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return failed_;
}

void ScreenshotWriter::Run() {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            busy_ = false;
            idle_.notify_all();
            wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
            if (jobs_.empty()) return;  // stopping with nothing left to write
            job = std::move(jobs_.front());
            jobs_.pop_front();
            busy_ = true;
        }
        std::error_code ec;
        if (job.file.has_parent_path()) std::filesystem::create_directories(job.file.parent_path(), ec);
        const int stride = job.width * 4;
        // The window shows straight colours, but a half-transparent UI pass leaves alpha below 1;
        // an image viewer would show that as holes, so the file is written opaque.
        for (size_t i = 3; i < job.pixels.size(); i += 4) job.pixels[i] = 255;
        std::vector<uint8_t> row(static_cast<size_t>(stride));
        for (int y = 0; y < job.height / 2; ++y) {
            uint8_t* a = job.pixels.data() + static_cast<size_t>(stride) * y;
            uint8_t* b = job.pixels.data() + static_cast<size_t>(stride) * (job.height - 1 - y);
            std::copy(a, a + stride, row.data());
            std::copy(b, b + stride, a);
            std::copy(row.data(), row.data() + stride, b);
        }
        bool ok = job.width > 0 && job.height > 0 &&
                  job.pixels.size() >= static_cast<size_t>(stride) * job.height &&
                  stbi_write_png(job.file.string().c_str(), job.width, job.height, 4, job.pixels.data(), stride) != 0;
        Log(ok ? "screenshot written: " + job.file.string() : "screenshot failed: " + job.file.string());
        std::lock_guard<std::mutex> lock(mutex_);
        (ok ? written_ : failed_)++;
    }
}

}  // namespace sky
