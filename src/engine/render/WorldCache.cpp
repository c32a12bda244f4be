#include "engine/render/WorldCache.h"

#include "engine/render/Camera.h"

namespace sky {

WorldCache::~WorldCache() { Forget(); }

void WorldCache::Forget() {
    camera_ = nullptr;
    copy_.Free();
}

bool WorldCache::Fresh(const Camera* camera, int width, int height, int quality, double now) const {
#ifdef __EMSCRIPTEN__
    // WebGL's copy back into the page's canvas comes out black here, so the browser draws the
    // world every frame; only the home page's slowly turning view is cached anyway.
    return false;
#endif
    if (!camera || camera != camera_ || camera->redrawsPerSecond <= 0.0f) return false;
    if (width != copy_.width() || height != copy_.height() || quality != quality_) return false;
    const double age = now - drawnAt_;
    return age >= 0.0 && age < 1.0 / camera->redrawsPerSecond;
}

void WorldCache::Store(const Camera* camera, int width, int height, int quality, double now) {
    if (!camera || camera->redrawsPerSecond <= 0.0f) {
        Forget();
        return;
    }
    copy_.Take(width, height);
    camera_ = camera;
    quality_ = quality;
    drawnAt_ = now;
}

void WorldCache::Restore() const {
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDrawBuffer(GL_BACK);
    Restore(0, 0, 0, copy_.width(), copy_.height());
}

void WorldCache::Restore(GLuint target, int x0, int y0, int x1, int y1) const {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, copy_.framebuffer());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target);
    glBlitFramebuffer(x0, y0, x1, y1, x0, y0, x1, y1, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

}  // namespace sky
