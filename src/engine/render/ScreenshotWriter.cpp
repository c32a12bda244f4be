/*
 * Turns captured frames into PNG files, on a worker thread where threads exist. Enqueue checks the
 * name and queues a job; Run takes jobs in order and passes each to Finish, which calls Write and
 * counts the outcome. Write compresses into a hidden temporary file through PngFile, then moves it
 * to its final name. One mutex guards the queue, the flags and the counts, and is not held during
 * compression or disk work.
 */
#include "engine/render/ScreenshotWriter.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/platform/InputFile.h"
#include "engine/platform/Log.h"
#include "engine/platform/Threads.h"

namespace sky {

namespace {

// The text chunk right after the header that marks a file as one of ours, so a later screenshot
// of the same name may replace it.
constexpr char kMarker[] = "Software\0skybus screenshot";
// Drops the terminating zero but keeps the inner one, which separates keyword from text in a PNG
// text chunk: 8 + 1 + 17 = 26 bytes.
constexpr size_t kMarkerSize = sizeof kMarker - 1;

bool IsOwnScreenshot(const std::filesystem::path& path) {
    size_t size = 0;
    const int fd = OpenInputFile(path, size_t{1} << 30, &size, nullptr);
    if (fd < 0) return false;
    // Signature 8, IHDR chunk 25 (length 4, type 4, data 13, checksum 4), then the text chunk's
    // length and type: its type sits at 8 + 25 + 4 = 37, its data at 41.
    uint8_t head[8 + 25 + 8 + kMarkerSize] = {};
    const bool read = ::read(fd, head, sizeof head) == static_cast<ssize_t>(sizeof head);
    ::close(fd);
    return read && std::memcmp(head, "\x89PNG\r\n\x1a\n", 8) == 0 && std::memcmp(head + 37, "tEXt", 4) == 0 &&
           std::memcmp(head + 41, kMarker, kMarkerSize) == 0;
}

// PNG, written as it is compressed: a frame costs the compressor's window and three rows rather
// than a filtered copy of the whole image plus the compressed one.
class PngFile {
public:
    // Takes over the descriptor: closed here if fdopen fails, otherwise by fclose in the
    // destructor.
    explicit PngFile(int fd) : file_(fd >= 0 ? fdopen(fd, "wb") : nullptr) {
        if (fd >= 0 && !file_) ::close(fd);
    }
    ~PngFile() {
        if (file_) std::fclose(file_);
    }
    PngFile(const PngFile&) = delete;
    PngFile& operator=(const PngFile&) = delete;
    bool opened() const { return file_ != nullptr; }

    // RGB rows as GL reads them (bottom row first), written top row first.
    bool Write(int width, int height, const uint8_t* bottomUp) {
        if (!file_ || width <= 0 || height <= 0) return false;
        static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
        ok_ = std::fwrite(kSignature, 1, sizeof kSignature, file_) == sizeof kSignature;
        uint8_t ihdr[13] = {};
        Put32(ihdr, static_cast<uint32_t>(width));
        Put32(ihdr + 4, static_cast<uint32_t>(height));
        ihdr[8] = 8;  // bits per channel
        ihdr[9] = 2;  // RGB
        Chunk("IHDR", ihdr, sizeof ihdr);
        Chunk("tEXt", reinterpret_cast<const uint8_t*>(kMarker), kMarkerSize);

        z_stream z{};
        if (deflateInit(&z, Z_DEFAULT_COMPRESSION) != Z_OK) return false;
        const size_t stride = static_cast<size_t>(width) * 3;
        // prev starts as zeros because PNG filters count the row above the first as zero. out and
        // best hold one byte more, for the filter type.
        std::vector<uint8_t> prev(stride, 0), row(stride), out(stride + 1), best(stride + 1);
        for (int y = 0; y < height && ok_; ++y) {
            const uint8_t* src = bottomUp + stride * static_cast<size_t>(height - 1 - y);
            std::copy(src, src + stride, row.begin());
            Filter(row, prev, out, best);
            z.next_in = best.data();
            z.avail_in = static_cast<uInt>(best.size());
            Deflate(z, Z_NO_FLUSH);
            // Keeps the unfiltered row as the next one's upper neighbour, since the filters
            // predict from raw bytes.
            row.swap(prev);
        }
        Deflate(z, Z_FINISH);
        deflateEnd(&z);
        Chunk("IEND", nullptr, 0);
        // Flushing brings out write errors still waiting in stdio's buffer; the destructor ignores
        // what fclose returns.
        return ok_ && std::fflush(file_) == 0;
    }

private:
    static void Put32(uint8_t* p, uint32_t v) {
        p[0] = static_cast<uint8_t>(v >> 24);
        p[1] = static_cast<uint8_t>(v >> 16);
        p[2] = static_cast<uint8_t>(v >> 8);
        p[3] = static_cast<uint8_t>(v);
    }

    // The checksum covers type and data but not the length.
    void Chunk(const char* type, const uint8_t* data, size_t size) {
        uint8_t head[8];
        Put32(head, static_cast<uint32_t>(size));
        std::copy(type, type + 4, head + 4);
        uLong crc = crc32(0, head + 4, 4);
        if (size) crc = crc32(crc, data, static_cast<uInt>(size));
        uint8_t tail[4];
        Put32(tail, static_cast<uint32_t>(crc));
        ok_ = ok_ && std::fwrite(head, 1, 8, file_) == 8 && (!size || std::fwrite(data, 1, size, file_) == size) &&
              std::fwrite(tail, 1, 4, file_) == 4;
    }

    // Each stretch of output becomes its own IDAT chunk; readers join them into one stream. A full
    // buffer may mean more is waiting, hence another round; if nothing was, that round adds no
    // bytes and writes no chunk. Z_FINISH repeats until the stream's end is reported.
    void Deflate(z_stream& z, int flush) {
        int rc = Z_OK;
        do {
            z.next_out = buffer_.data();
            z.avail_out = static_cast<uInt>(buffer_.size());
            rc = deflate(&z, flush);
            if (rc == Z_STREAM_ERROR) ok_ = false;
            if (const size_t n = buffer_.size() - z.avail_out) Chunk("IDAT", buffer_.data(), n);
        } while (ok_ && (z.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END)));
    }

    // The usual choice: of the five PNG filters, the one whose output bytes, read as signed, sum
    // smallest.
    static void Filter(const std::vector<uint8_t>& row, const std::vector<uint8_t>& prev, std::vector<uint8_t>& out,
                       std::vector<uint8_t>& best) {
        long bestSum = -1;
        for (uint8_t type = 0; type < 5; ++type) {
            out[0] = type;
            long sum = 0;
            for (size_t i = 0; i < row.size(); ++i) {
                // The same channel of the pixel to the left (a), above (b) and above left (c).
                const int a = i >= 3 ? row[i - 3] : 0, b = prev[i], c = i >= 3 ? prev[i - 3] : 0;
                int predictor = 0;
                switch (type) {
                    case 1: predictor = a; break;
                    case 2: predictor = b; break;
                    case 3: predictor = (a + b) / 2; break;
                    case 4: {
                        // Paeth: the neighbour closest to a + b - c, ties going to a, then b. With
                        // a = 10, b = 20, c = 15, p is 15, the distances are 5, 5 and 0, and c is
                        // chosen.
                        const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
                        predictor = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
                        break;
                    }
                    default: break;
                }
                // Wraps modulo 256, which a decoder undoes by adding: 5 - 10 is stored as 251 and
                // costs 5 in the sum.
                out[i + 1] = static_cast<uint8_t>(row[i] - predictor);
                sum += std::abs(static_cast<int8_t>(out[i + 1]));
            }
            if (bestSum < 0 || sum < bestSum) {
                bestSum = sum;
                best.swap(out);
            }
        }
    }

    std::FILE* file_;
    bool ok_ = false;
    std::array<uint8_t, 64 * 1024> buffer_{};
};

}  // namespace

ScreenshotWriter::ScreenshotWriter() {
    // Without threads thread_ stays unjoinable, which is how Enqueue knows to write the file
    // itself.
    if constexpr (kHaveThreads) thread_ = std::thread([this] { Run(); });
}

// Run leaves only once the queue is empty, so the join waits until every queued screenshot has
// been dealt with.
ScreenshotWriter::~ScreenshotWriter() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

bool ScreenshotWriter::IsPlainName(const std::string& name, std::string* why) {
    auto no = [&](const char* reason) {
        if (why) *why = reason;
        return false;
    };
    if (name.empty()) return no("a screenshot needs a file name");
    // The temporary name adds 8 bytes (a dot in front, a dot and six characters behind), so 200
    // becomes 208, under the usual limit of 255.
    if (name.size() > 200) return no("the name is longer than 200 bytes");
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos)
        return no("the name holds a path separator; screenshots go only into the screenshot folder");
    if (name.find("..") != std::string::npos) return no("the name holds \"..\"; screenshots go only into the screenshot folder");
    if (name.front() == '.') return no("the name starts with a dot (hidden files are the game's temporary ones)");
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f) return no("the name holds a control character");
    return true;
}

// True means the job was accepted, not that a file exists; a later failure shows only in the log
// and in failed().
bool ScreenshotWriter::Enqueue(std::filesystem::path file, int width, int height, std::vector<uint8_t> pixels) {
    std::string why;
    if (!IsPlainName(file.filename().string(), &why)) {
        Log("screenshot refused: " + Abbreviate(file.string()) + ": " + why);
        std::lock_guard<std::mutex> lock(mutex_);
        ++failed_;
        return false;
    }
    if (!thread_.joinable()) {
        Finish({std::move(file), width, height, std::move(pixels)});
        return true;
    }
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // Holds the caller back while the queue is full, which bounds the memory that waiting
        // frames take.
        room_.wait(lock, [this] { return jobs_.size() < kMaxQueued; });
        jobs_.push_back({std::move(file), width, height, std::move(pixels)});
    }
    wake_.notify_one();
    return true;
}

bool ScreenshotWriter::Write(const Job& job, std::string* why) {
    // Negative sizes count as 0 and are refused. A buffer longer than needed is accepted and its
    // tail ignored.
    const size_t bytes = static_cast<size_t>(std::max(job.width, 0)) * std::max(job.height, 0) * 3;
    if (bytes == 0 || job.pixels.size() < bytes) {
        *why = "the frame has no pixels";
        return false;
    }
    const std::filesystem::path folder = job.file.has_parent_path() ? job.file.parent_path() : ".";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // In the target's own folder, so that the final rename stays within one file system. mkostemp
    // replaces the X's in place.
    std::string tmp = (folder / ("." + job.file.filename().string() + ".XXXXXX")).string();
    const int fd = mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) {
        *why = std::string("cannot create a file in ") + folder.string() + ": " + std::strerror(errno);
        return false;
    }
    bool ok = false;
    {
        PngFile png(fd);
        ok = png.Write(job.width, job.height, job.pixels.data());
    }
    if (!ok) *why = "the file could not be written (is the disk full?)";
    if (ok) {
        struct stat st {};
        const std::string target = job.file.string();
        // lstat does not follow links, so a symbolic link under that name counts as something
        // there and is refused below, even if it points nowhere.
        if (lstat(target.c_str(), &st) != 0) {
            // Nothing there: put ours in place without ever replacing what may appear meanwhile.
#ifdef RENAME_NOREPLACE
            ok = renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0;
            // link fails if the target exists, so it keeps the same promise. It leaves the
            // temporary name behind as a second one, which the unlink below removes.
            if (!ok && errno == EINVAL) ok = link(tmp.c_str(), target.c_str()) == 0;  // no renameat2 here
#else
            ok = std::rename(tmp.c_str(), target.c_str()) == 0;  // the page's own memory: nobody races
#endif
            if (ok) ::unlink(tmp.c_str());
            else *why = std::string("cannot put it in place: ") + std::strerror(errno);
        } else if (S_ISREG(st.st_mode) && IsOwnScreenshot(target)) {
            ok = std::rename(tmp.c_str(), target.c_str()) == 0;
            if (!ok) *why = std::string("cannot replace the earlier screenshot: ") + std::strerror(errno);
        } else {
            ok = false;
            *why = "something that is not one of the game's screenshots has that name; it is left alone";
        }
    }
    if (!ok) ::unlink(tmp.c_str());  // only ever the file made above
    return ok;
}

// An empty queue is not enough: busy_ covers the job already taken out but still being written.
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
            // Cleared only after Finish has returned, so whoever Flush releases finds that job
            // already counted.
            busy_ = false;
            idle_.notify_all();
            wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
            if (jobs_.empty()) return;  // stopping with nothing left to write
            job = std::move(jobs_.front());
            jobs_.pop_front();
            busy_ = true;
        }
        room_.notify_all();
        Finish(std::move(job));
    }
}

// Takes mutex_ itself to count the outcome, so it must be called without the lock held.
void ScreenshotWriter::Finish(Job job) {
    std::string why;
    const bool ok = Write(job, &why);
    job.pixels = {};
    Log(ok ? "screenshot written: " + job.file.string() : "screenshot failed: " + job.file.string() + ": " + why);
    std::lock_guard<std::mutex> lock(mutex_);
    (ok ? written_ : failed_)++;
}

}  // namespace sky
