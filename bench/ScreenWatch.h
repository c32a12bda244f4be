#pragma once
// Watches the X screen from outside a program: when something other than the empty screen first
// shows, and when the picture settles. Sampled on a grid (every 4th pixel each way), which is
// plenty to tell a cleared window or a drawn menu from nothing, and keeps a grab at a few ms.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdint>
#include <vector>

namespace bench {

class ScreenWatch {
public:
    using Image = std::vector<uint32_t>;
    struct Sample {
        double ms;  // since Start()
        Image image;
    };

    ScreenWatch() : display_(XOpenDisplay(nullptr)) {
        if (!display_) return;
        root_ = DefaultRootWindow(display_);
        XWindowAttributes a{};
        XGetWindowAttributes(display_, root_, &a);
        width_ = a.width;
        height_ = a.height;
    }
    ~ScreenWatch() {
        if (display_) XCloseDisplay(display_);
    }
    ScreenWatch(const ScreenWatch&) = delete;
    ScreenWatch& operator=(const ScreenWatch&) = delete;

    bool ok() const { return display_ != nullptr; }

    Image Grab() const {
        Image out;
        XImage* img = XGetImage(display_, root_, 0, 0, static_cast<unsigned>(width_), static_cast<unsigned>(height_),
                                AllPlanes, ZPixmap);
        if (!img) return out;
        for (int y = 0; y < height_; y += 4)
            for (int x = 0; x < width_; x += 4) out.push_back(static_cast<uint32_t>(XGetPixel(img, x, y)) & 0xFFFFFFu);
        XDestroyImage(img);
        return out;
    }

    // Share of sampled pixels that differ between two grabs, and of those that differ and are not
    // black (a window mapped but not yet drawn is black here).
    static double Changed(const Image& a, const Image& b, bool ignoreBlack = false) {
        if (a.size() != b.size() || a.empty()) return 1.0;
        size_t n = 0;
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i] != b[i] && (!ignoreBlack || (b[i] & 0xF0F0F0u) != 0)) ++n;
        return static_cast<double>(n) / static_cast<double>(a.size());
    }

    void Start() {
        baseline_ = Grab();
        start_ = std::chrono::steady_clock::now();
        samples_.clear();
    }
    // Grabs for `ms` after Start(), keeping every grab.
    void WatchUntil(double ms) {
        while (Elapsed() < ms) samples_.push_back({Elapsed(), Grab()});
    }
    double Elapsed() const {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_).count();
    }
    // When at least 1 % of the screen first showed something drawn; -1 if nothing did.
    double FirstContent() const {
        for (const Sample& s : samples_)
            if (Changed(baseline_, s.image, true) >= 0.01) return s.ms;
        return -1;
    }
    // When the picture first came within `tolerance` of what it shows at the end of the watch
    // (moving buttons and the like stay under the tolerance), and stayed there.
    double Settled(double tolerance = 0.02) const {
        if (samples_.empty()) return -1;
        const Image& last = samples_.back().image;
        double at = samples_.back().ms;
        for (size_t i = samples_.size(); i-- > 0;) {
            if (Changed(samples_[i].image, last) > tolerance) break;
            at = samples_[i].ms;
        }
        return at;
    }

private:
    Display* display_ = nullptr;
    Window root_ = 0;
    int width_ = 0, height_ = 0;
    Image baseline_;
    std::chrono::steady_clock::time_point start_;
    std::vector<Sample> samples_;
};

}  // namespace bench
