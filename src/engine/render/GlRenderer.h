#pragma once
#include <array>
#include "engine/render/GlApi.h"
#include <filesystem>
#include <glm/glm.hpp>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/render/DrawList.h"
#include "engine/render/GlUtil.h"
#include "engine/render/MeshData.h"
#include "engine/render/ParticlePass.h"
#include "engine/render/RenderGather.h"
#include "engine/render/Renderer.h"
#include "engine/render/ResolutionScale.h"
#include "engine/render/ScreenshotWriter.h"
#include "engine/render/SkyMaterial.h"
#include "engine/render/SkyPass.h"
#include "engine/render/WorldCache.h"
#include "engine/ui/RectTransform.h"

namespace sky {

class UiPainter;
class FontAtlas;
class MeshLibrary;
class TextureLibrary;

// The OpenGL 3.3 core renderer. Per frame: the world through Camera::Main() (lit primitives and
// made meshes, textures, shadows, fog, see-through glass, rain) into a multisampled target chosen by
// the quality level, resolved into the window by the sky pass; then the root canvases in drawing
// order, then the visible overlays. What the world holds this frame comes from RenderGather (a
// DrawList, no GL in it); this class turns that list into GL passes.
//
// Objects that share a mesh, a material variant and a texture are drawn in one instanced call, so a
// forest of one tree mesh costs a handful of draws. Made meshes and textures are uploaded when first
// drawn and again when their library entry's revision changes; their GPU copies go when the entry
// does. See-through objects (colour alpha below 1) are drawn after the solid ones, far to near,
// without writing depth.
//
// Quality levels (Screen::qualityLevel):
//   0  no shadows, no multisampling, sparse rain; lit per vertex, with plainer ground
//   1  1024 shadow map over a 45 m area, one filtered tap, edges smoothed by a filter over the
//      finished picture (multisampling costs a software rasteriser far more)
//   2  2048 shadow map over a 70 m area, four filtered taps, 4x multisampling, twice the rain
class GlRenderer : public Renderer {
public:
    GlRenderer();
    ~GlRenderer() override;
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // Needs a current GL 3.3 core context; false with the reason when the 2D layer's shaders or the
    // font fail. The world's programs are built on the second frame, or when the world is first
    // drawn if that comes sooner; one that fails is logged and what it draws is left out.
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
        int seeThrough = 0;     // of which see-through
        int culled = 0;
        int shadowCasters = 0;
        int shadowMapSize = 0;  // 0: no shadows this frame
        int samples = 0;        // multisampling of the world pass, 0: none
        bool edgeFilter = false;  // the world's edges smoothed after it was drawn
        int64_t targetBytes = 0;  // held by the world's render targets after the frame
        int rainDrops = 0;
        int particles = 0, skidSegments = 0;  // see ParticlePass
        int spotLights = 0;
        int spotLitMeshes = 0;    // drawn with the per-pixel light loop
        int shadowReceivers = 0;  // drawn with the shadow lookup
        int skyCovered = 0, skyPlain = 0, skySun = 0;  // the sky grid's cells (see SkyPass)
        int uiQuads = 0;
        bool worldHidden = false;  // an opaque full-screen page covered it; not drawn
        bool worldReused = false;  // the camera's last redraw stood in for it (WorldCache)
        bool unchanged = false;    // the window already showed this frame: nothing drawn (the rest is the last drawn frame's)
        bool partial = false;      // only the changed part of the 2D layer was drawn, over the kept last frame
        int64_t redrawnPixels = 0; // of a partial frame
        int worldWidth = 0, worldHeight = 0;  // the resolution the world was drawn at this frame
    };
    const FrameStats& stats() const { return stats_; }
    // False when the last Render drew nothing because the window already shows that picture:
    // there is nothing new to swap in.
    bool frameChanged() const { return frameChanged_; }
    // The window lost what it showed (uncovered, restored): the next frame is drawn in full.
    void Invalidate() {
        shownWorld_ = shownUi_ = 0;
        backKept_ = false;
    }

    // Where the window can show a rectangle of its back buffer without a swap, leaving the back
    // buffer as it was drawn, a frame over a slow backdrop is shown that way: the back buffer then
    // is the kept last frame, and a frame that changes a little of the 2D layer draws and shows
    // only that part. Elsewhere every changed frame is swapped in.
    void SetShowsPartOfBackBuffer(bool on);
    // What Present shows of the frame just drawn (when frameChanged()): with `part` set, only the
    // rectangle (window pixels, rows from the bottom) is copied to the screen; otherwise a swap.
    struct Showing {
        bool part = false;
        int x = 0, y = 0, width = 0, height = 0;
    };
    const Showing& showing() const { return showing_; }
    SkyPass& skyPass() { return sky_; }
    // Quality 1 smooths the world's edges after drawing it; off, its stairs show (for comparison).
    bool edgeFilterOn = true;
    // The share of the window's resolution the world is drawn at without multisampling (see
    // ResolutionScale): fixed in [0.5, 1], or 0 for automatic. The 2D layer is always sharp.
    void SetWorldScale(float scale) { resolution_.Set(scale); }
    ResolutionScale& resolution() { return resolution_; }
    // How long the last frame took from its start to being shown, for automatic scaling; only
    // frames that drew the world anew count.
    void ReportFrameTime(double ms);
    FontAtlas& font();

private:
    struct MeshGpu {
        GLuint vao = 0, vbo = 0, ibo = 0;
        GLsizei indexCount = 0;
    };
    using Instance = DrawList::Instance;
    struct MadeMesh {
        MeshGpu gpu;
        uint64_t revision = 0;
    };
    struct MadeTexture {
        GLuint id = 0;
        uint64_t revision = 0;
    };
    static constexpr int kMeshKinds = DrawList::kPrimitiveMeshes;
    static constexpr int kPatterns = 5;  // none, road, edge, checker, grass
    // No shadow, one filtered tap, four taps; and quality 0's variant: no shadow, plainer ground.
    static constexpr int kShadowFilters = 4;
    static constexpr int kLowDetail = 3;
    static constexpr int kMaxSpots = DrawList::kMaxSpots;

    // One specialisation of the mesh shader, with the locations of its per-frame uniforms.
    struct MeshProgram {
        GLuint id = 0;
        bool failed = false;
        long long frame = -1;  // the frame whose uniforms it holds
        GLint viewProj = -1, shadowMatrix = -1, cameraPos = -1, sunDir = -1, sunColor = -1, ambientSky = -1,
              ambientGround = -1, fogColor = -1, fogDensity = -1, spotPos = -1, spotDir = -1,
              spotColor = -1, shadowMap = -1, shadowTexel = -1, texture = -1;
    };
    // Built on first use; `textured` samples texture unit 0 at the mesh's uv.
    MeshProgram* MeshProgramFor(int pattern, int shadowFilter, int spots, int textured);
    static size_t MeshProgramIndex(int pattern, int shadowFilter, int spots, int textured) {
        return static_cast<size_t>(((spots * kPatterns + pattern) * kShadowFilters + shadowFilter) * 2 + textured);
    }
    MeshProgram* UseMeshProgram(int pattern, int shadowFilter, int spots, int textured);  // and made current
    void BuildWorldPrograms();  // the plain mesh variant, shadow depth and rain

    // What a quality level draws with (the table above), read by the frame and the warm-up alike.
    struct Quality {
        int samples;         // multisampling of the world pass
        int shadowSize;      // shadow map side; 0: none
        float shadowExtent;  // half the side of the shadowed square, metres
        int shadowedFilter;  // mesh shader variant where the shadow map reaches
        int plainFilter;     // and elsewhere
        bool edgeFilter;     // smooth the edges of the finished world (without multisampling)
    };
    static Quality QualityOf(int quality);

    // Allocates the world's targets for the window's size (and frees those not asked for).
    // `post`: the world is drawn into a target of `worldSize` and then into the window.
    void EnsureTargets(int samples, int shadowSize, bool post, glm::ivec2 worldSize);
    // Without multisampling or the edge filter, the world still goes through a target of its own
    // when its resolution may change, so that the shaders built ahead are those it draws with.
    bool Offscreen(const Quality& look) const { return look.samples == 0 && (resolution_.automatic() || resolution_.scale() < 1.0f); }
    void ReleaseTargets();
    int64_t TargetBytes() const;
    void EnsureWarmTargets(const Quality& look);
    void ReleaseWarmTargets();
    // The edge filter from `source` into the bound target; scale 0 builds it without drawing.
    // `out` is the size of what it draws into.
    void DrawEdgeFilter(GLuint source, int width, int height, float scale, glm::ivec2 out);
    void UploadMesh(MeshGpu& mesh, const MeshData& data);  // (re)fills its buffers
    static void FreeMesh(MeshGpu& mesh);
    void DrawMesh(const MeshGpu& mesh, size_t count, size_t offset);
    // Instanced draws of runs of items that share a variant, mesh and texture; `base` is where the
    // first item's instance sits in the instance buffer.
    void DrawItems(const std::vector<DrawList::Item>& items, size_t base, int shadowedFilter, int plainFilter, int spots);
    void UploadInstances(const DrawList& list);
    // The GPU copy of a made mesh or texture, uploaded or refreshed as needed; null / 0 while the
    // library has none of that name (or the mesh has no triangles).
    const MeshGpu* MadeMeshGpu(const std::string& name, const MeshLibrary& library);
    GLuint MadeTextureGpu(const std::string& name, const TextureLibrary& library);
    // Frees the GPU copies whose library entries are gone.
    void DropRemoved(const MeshLibrary& meshes, const TextureLibrary& textures);
    void ApplySampling(GLuint texture);  // mipmapped, repeating, trilinear (anisotropic where offered)
    // Gathers the world through the camera and draws it.
    void RenderWorld(Engine& engine, int quality);
    // The GPU copies of the list's meshes and textures, by the list's numbers (meshGpu_, textureGpu_).
    void ResolveResources(Engine& engine, const DrawList& list);
    void DrawWorld(Engine& engine, const DrawList& list, int quality);
    void RenderUi();
    // The driver compiles each shader variant for the state it is first drawn in, which stalls
    // that frame; those a scene can need are built ahead, a few per frame from its first frame.
    void QueueWarmUp(Engine& engine, int quality);
    void WarmUpSome(int quality);
    // Each built program holds its compiled stages and per-state code in the driver: those the
    // scene now shown (at its quality) has no use for are deleted, and built again if it needs
    // them after all. The plain variant stays.
    void DeleteMeshProgramsExcept(const std::set<size_t>& keep);
    // Light loops are compiled for 2 or 4 lights (unused ones black), so switching the
    // headlights on, or one of them leaving the view, needs no new shader.
    static int SpotVariant(int lights) { return lights == 0 ? 0 : lights <= 2 ? 2 : kMaxSpots; }
    void CaptureIfRequested();
    // The finished frame, kept for frames that change only a little of the 2D layer.
    void KeepFrame();
    void DropKeptFrame();
    // Draws `changed` (window pixels) anew into the kept frame over the kept world and shows it.
    void RedrawChanged(const UiRect& changed);
    // True when the kept last frame (a copy, or the back buffer itself) matches the window's size.
    bool HasKeptFrame() const;

    int width_ = 1280, height_ = 720;
    bool ready_ = false;
    bool rendered_ = false;            // a frame has been rendered
    bool worldProgramsBuilt_ = false;
    GLuint depthProgram_ = 0, rainProgram_ = 0, edgeProgram_ = 0;
    SkyPass sky_;
    ParticlePass particles_;
    bool particlesBuilt_ = false;
    // By light count (0 to kMaxSpots), pattern, shadow filter and texturing; built on first use.
    std::array<MeshProgram, (kMaxSpots + 1) * kPatterns * kShadowFilters * 2> meshPrograms_{};
    DrawList::Uniforms frameUniforms_;  // the last drawn frame's
    long long frameCount_ = 0;
    std::array<MeshGpu, kMeshKinds> meshes_{};
    std::map<std::string, MadeMesh, std::less<>> madeMeshes_;
    std::map<std::string, MadeTexture, std::less<>> madeTextures_;
    float anisotropy_ = 0.0f;  // 0: the extension is missing
    GLuint instanceVbo_ = 0;
    size_t instanceCapacity_ = 0;
    GLuint emptyVao_ = 0;

    GLuint msaaFbo_ = 0, msaaColor_ = 0, msaaDepth_ = 0;
    int msaaSamples_ = 0, msaaW_ = 0, msaaH_ = 0;
    GLuint postFbo_ = 0, postColor_ = 0, postDepth_ = 0;  // the world before the edge filter
    int postW_ = 0, postH_ = 0;
    // The world drawn at a lower resolution, its edges smoothed, before it is scaled up.
    GLuint smoothFbo_ = 0, smoothColor_ = 0;
    int smoothW_ = 0, smoothH_ = 0;
    static constexpr int kReleaseAfterHiddenFrames = 30;
    int hiddenFrames_ = 0;
    GLuint shadowFbo_ = 0, shadowTex_ = 0;
    int shadowSize_ = 0;
    int maxSamples_ = 0;

    RenderGather gather_;
    DrawList list_;
    std::vector<const MeshGpu*> meshGpu_;
    std::vector<GLuint> textureGpu_;
    std::vector<Instance> upload_;

    // samples, pattern, shadow filter, lights, textured, see-through (blending on)
    using WarmKey = std::array<int, 6>;
    std::string warmScene_;
    int warmQuality_ = -1;
    std::vector<WarmKey> warmQueue_;
    std::set<WarmKey> warmed_;
    GLuint warmVbo_ = 0;
    GLuint warmTexture_ = 0;  // sampled like a made texture, for the textured variants
    // Stand-ins of the world's targets while shaders are built (see WarmUpSome).
    GLuint warmFbo_ = 0, warmColor_ = 0, warmDepth_ = 0, warmShadowFbo_ = 0, warmShadowTex_ = 0;
    int warmSamples_ = -1;

    gl::WindowCopy kept_;
    bool keptValid_ = false;
    // Showing parts of the back buffer (SetShowsPartOfBackBuffer): the back buffer holds the last
    // shown frame, at this size, when backKept_.
    bool showsPart_ = false;
    bool backKept_ = false;
    int backW_ = 0, backH_ = 0;
    Showing showing_;
    std::unique_ptr<UiPainter> ui_;
    WorldCache worldCache_;
    ScreenshotWriter writer_;
    std::vector<std::filesystem::path> pendingShots_;
    FrameStats stats_;
    ResolutionScale resolution_;
    int scaledQuality_ = -1;
    bool drewWorld_ = false;  // the last frame drew the world anew (see ReportFrameTime)  // the quality level the scale's frames were drawn at
    bool frameChanged_ = true;
    uint64_t shownWorld_ = 0, shownUi_ = 0;  // what the window shows (see Render)
};

}  // namespace sky
