#include "engine/render/WorldCache.h"

#include "engine/render/Camera.h"

namespace sky {

WorldCache::~WorldCache() { Forget(); }

void WorldCache::Forget() {
    camera_ = nullptr;
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (color_) glDeleteTextures(1, &color_);
    fbo_ = color_ = 0;
    width_ = height_ = 0;
}

bool WorldCache::Fresh(const Camera* camera, int width, int height, int quality, double now) const {
#ifdef __EMSCRIPTEN__
    // WebGL's copy back into the page's canvas comes out black here, so the browser draws the
    // world every frame; only the home page's slowly turning view is cached anyway.
    return false;
#endif
    if (!camera || camera != camera_ || camera->redrawsPerSecond <= 0.0f) return false;
    if (width != width_ || height != height_ || quality != quality_) return false;
    const double age = now - drawnAt_;
    return age >= 0.0 && age < 1.0 / camera->redrawsPerSecond;
}

void WorldCache::Store(const Camera* camera, int width, int height, int quality, double now) {
    if (!camera || camera->redrawsPerSecond <= 0.0f) {
        Forget();
        return;
    }
    if (!fbo_) {
        glGenFramebuffers(1, &fbo_);
        glGenTextures(1, &color_);
    }
    if (width != width_ || height != height_) {
        glBindTexture(GL_TEXTURE_2D, color_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color_, 0);
        width_ = width;
        height_ = height;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo_);
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    camera_ = camera;
    quality_ = quality;
    drawnAt_ = now;
}

void WorldCache::Restore() const {
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDrawBuffer(GL_BACK);
    Restore(0, 0, 0, width_, height_);
}

void WorldCache::Restore(GLuint target, int x0, int y0, int x1, int y1) const {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target);
    glBlitFramebuffer(x0, y0, x1, y1, x0, y0, x1, y1, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

}  // namespace sky
