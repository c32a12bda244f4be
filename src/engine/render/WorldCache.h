#pragma once
#include "engine/render/GlApi.h"
#include "engine/render/GlUtil.h"

namespace sky {

class Camera;

// The last drawn world, kept for a camera that asks to be redrawn only a few times a second (a
// slow menu backdrop): between its redraws the window gets the kept picture back with one copy,
// and the 2D layer is drawn over it as usual. A change of camera, window size or quality level
// redraws at once. Without such a camera nothing is kept, so driving holds no copy of the window.
class WorldCache {
public:
    WorldCache() = default;
    ~WorldCache();
    WorldCache(const WorldCache&) = delete;
    WorldCache& operator=(const WorldCache&) = delete;

    // True when the kept picture may stand in for drawing the world through `camera` now.
    bool Fresh(const Camera* camera, int width, int height, int quality, double now) const;
    // Keeps what the window's back buffer holds now, as drawn through `camera` at `now`.
    void Store(const Camera* camera, int width, int height, int quality, double now);
    // Copies the kept picture into the window's back buffer, or into `target`'s pixels
    // [x0, x1) x [y0, y1) (GL's rows, from the bottom).
    void Restore() const;
    void Restore(GLuint target, int x0, int y0, int x1, int y1) const;
    // Lets the kept picture go, and its memory with it.
    void Forget();
    double drawnAt() const { return drawnAt_; }  // when the kept picture was drawn

private:
    gl::WindowCopy copy_;
    int quality_ = -1;
    const Camera* camera_ = nullptr;
    double drawnAt_ = 0.0;
};

}  // namespace sky
