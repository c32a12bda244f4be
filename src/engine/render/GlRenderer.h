#pragma once
#include <array>
#include <epoxy/gl.h>
#include <filesystem>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/Renderer.h"
#include "engine/render/ScreenshotWriter.h"
#include "engine/render/SkyMaterial.h"

namespace sky {

class UiPainter;
class FontAtlas;

// The OpenGL 3.3 core renderer. Per frame: the world through Camera::Main() (lit primitives,
// shadows, fog, rain) into a multisampled target chosen by the quality level, resolved into the
// window by the sky pass; then the root canvases in drawing order, then the visible overlays.
//
// Quality levels (Screen::qualityLevel):
//   0  no shadows, no multisampling, sparse rain; the world drawn at kLowScale of the window's
//      width and height and stretched with linear filtering (the 2D layer stays sharp)
//   1  1024 shadow map over a 45 m area, one filtered tap, 2x multisampling
//   2  2048 shadow map over a 70 m area, four filtered taps, 4x multisampling, twice the rain
class GlRenderer : public Renderer {
public:
    // Quality 0 is for machines that cannot fill every pixel of the window 60 times a second:
    // half the pixels, and the world's flat colours hide the softer edges.
    static constexpr float kLowScale = 0.7f;

    GlRenderer();
    ~GlRenderer() override;
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // Needs a current GL 3.3 core context; false with the reason when a shader or the font fails.
    bool Init(std::string* error);
    // The window's drawable size in pixels (high-DPI screens have more pixels than points).
    void SetViewportSize(int width, int height);
    glm::ivec2 viewportSize() const { return {width_, height_}; }

    void Render(Engine& engine) override;
    bool RequestScreenshot(const std::filesystem::path& file) override;
    // Waits for every requested screenshot to be on disk.
    void FlushScreenshots() { writer_.Flush(); }
    ScreenshotWriter& screenshotWriter() { return writer_; }

    struct FrameStats {
        int drawCalls = 0;
        int meshInstances = 0;  // drawn in the main pass
        int culled = 0;
        int shadowCasters = 0;
        int shadowMapSize = 0;  // 0: no shadows this frame
        int samples = 0;        // multisampling of the world pass, 0: none
        int worldWidth = 0, worldHeight = 0;  // pixels the world was drawn at
        int rainDrops = 0;
        int spotLights = 0;
        int uiQuads = 0;
        bool worldHidden = false;  // an opaque full-screen page covered it; not drawn
    };
    const FrameStats& stats() const { return stats_; }
    FontAtlas& font();

private:
    struct MeshGpu {
        GLuint vao = 0, vbo = 0, ibo = 0;
        GLsizei indexCount = 0;
    };
    struct Instance {
        glm::mat4 model;
        glm::vec4 color;
        glm::vec4 emissivePattern;  // rgb emissive, w pattern id
    };
    static constexpr int kMeshKinds = 5;
    static constexpr int kPatterns = 5;  // none, road, edge, checker, grass
    // No shadow, one filtered tap, four taps; and quality 0's variant: no shadow, plainer ground.
    static constexpr int kShadowFilters = 4;
    static constexpr int kLowDetail = 3;
    static constexpr int kMaxSpots = 4;

    // One specialisation of the mesh shader, with the locations of its per-frame uniforms.
    struct MeshProgram {
        GLuint id = 0;
        bool failed = false;
        long long frame = -1;  // the frame whose uniforms it holds
        GLint viewProj = -1, shadowMatrix = -1, cameraPos = -1, sunDir = -1, sunColor = -1, ambientSky = -1,
              ambientGround = -1, fogColor = -1, fogDensity = -1, spotCount = -1, spotPos = -1, spotDir = -1,
              spotColor = -1, shadowMap = -1, shadowTexel = -1;
    };
    struct FrameUniforms {
        glm::mat4 viewProj{1.0f}, shadowMatrix{1.0f};
        glm::vec3 cameraPos{0.0f}, sunDir{0.0f}, sunColor{0.0f}, ambientSky{0.0f}, ambientGround{0.0f}, fogColor{0.0f};
        float fogDensity = 0.0f, shadowTexel = 0.0f;
        int spotCount = 0;
        std::array<glm::vec4, kMaxSpots> spotPos{}, spotDir{}, spotColor{};
    };
    MeshProgram* UseMeshProgram(int pattern, int shadowFilter);

    void EnsureTargets(int samples, int shadowSize, bool low);
    void DrawSky(bool composite);
    void DrawBucket(int kind, size_t count, size_t offset);
    void UploadInstances();
    void RenderWorld(Engine& engine, int quality);
    void RenderUi();
    void CaptureIfRequested();

    int width_ = 1280, height_ = 720;
    bool ready_ = false;
    GLuint depthProgram_ = 0, rainProgram_ = 0;
    std::array<GLuint, 4> skyPrograms_{};  // [composite * 2 + storm]
    std::array<glm::vec3, 3> skyRay_{};     // centre ray, change per NDC x, per NDC y
    glm::vec4 skySun_{0.0f};                // direction, intensity
    SkyLook sky_;
    float skyTime_ = 0.0f;
    std::array<MeshProgram, kPatterns * kShadowFilters> meshPrograms_{};
    FrameUniforms frameUniforms_;
    long long frameCount_ = 0;
    std::array<MeshGpu, kMeshKinds> meshes_{};
    GLuint instanceVbo_ = 0;
    size_t instanceCapacity_ = 0;
    GLuint emptyVao_ = 0;

    GLuint msaaFbo_ = 0, msaaColor_ = 0, msaaDepth_ = 0;
    int msaaSamples_ = 0, msaaW_ = 0, msaaH_ = 0;
    // Quality 0's reduced world target.
    GLuint lowFbo_ = 0, lowColor_ = 0, lowDepth_ = 0;
    int lowW_ = 0, lowH_ = 0;
    GLuint shadowFbo_ = 0, shadowTex_ = 0;
    int shadowSize_ = 0;
    int maxSamples_ = 0;

    // Visible instances by pattern and mesh (pattern * kMeshKinds + mesh); casters by mesh.
    std::array<std::vector<Instance>, kPatterns * kMeshKinds> visible_;
    std::array<std::vector<Instance>, kMeshKinds> casters_;
    std::vector<Instance> upload_;

    std::unique_ptr<UiPainter> ui_;
    ScreenshotWriter writer_;
    std::vector<std::filesystem::path> pendingShots_;
    FrameStats stats_;
};

}  // namespace sky
