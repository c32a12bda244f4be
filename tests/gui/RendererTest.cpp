// The real window under a private Xvfb: a small scene is drawn and read back from the PNG the
// screenshot path writes, so capture, encoding and row order are checked along with the pixels.
#include <gtest/gtest.h>

#include <filesystem>
#include <glm/gtc/matrix_transform.hpp>


#include "app/Window.h"
#include "engine/core/Engine.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/Light.h"
#include "engine/render/MeshLibrary.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleEmitter.h"
#include "engine/render/RainEmitter.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/SkidMarks.h"
#include "engine/render/SkyMaterial.h"
#include "engine/render/TextureLibrary.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Input.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "gui/Picture.h"
#include "gui/SceneWindow.h"

namespace sky {
namespace {

using test::Picture;

float Brightness(glm::vec3 c) { return (c.r + c.g + c.b) / 3.0f; }

class RendererTest : public test::SceneWindowTest {
protected:
    RendererTest() : SceneWindowTest("skybus-render") {}
    void SetUp() override {
        SceneWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        BuildScene();
    }

    GameObject* Mesh(const char* name, const char* mesh, glm::vec3 pos, glm::vec3 scale, Color c) {
        GameObject* o = engine->CreateObject(name);
        o->transform().localPosition = pos;
        o->transform().localScale = scale;
        auto* mr = o->AddComponent<MeshRenderer>();
        mr->mesh = mesh;
        mr->color = c;
        return o;
    }
    GameObject* UiRectObject(GameObject* parent, const char* name, glm::vec2 anchor, glm::vec2 pos, glm::vec2 size) {
        GameObject* o = engine->CreateObject(name, parent);
        auto* rt = o->AddComponent<RectTransform>();
        rt->anchorMin = rt->anchorMax = rt->pivot = anchor;
        rt->sizeDelta = size;
        o->transform().localPosition = glm::vec3(pos, 0);
        return o;
    }

    void BuildScene() {
        GameObject* cam = engine->CreateObject("Camera");
        cam->transform().localPosition = {0, 3, -8};
        cam->transform().LookAt({0, 1, 0});
        camera = cam->AddComponent<Camera>();

        GameObject* sunObj = engine->CreateObject("Sun");
        sunObj->transform().LookAt(glm::normalize(glm::vec3(1.0f, -1.2f, 0.0f)));
        sun = sunObj->AddComponent<Light>();
        sun->intensity = 1.2f;

        ground = Mesh("Ground", "plane", {0, 0, 0}, {60, 1, 60}, {0.3f, 0.45f, 0.3f, 1});
        box = Mesh("Box", "box", {0, 1, 0}, {2, 2, 2}, {0.9f, 0.15f, 0.1f, 1});

        GameObject* canvas = engine->CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
        GameObject* panel = UiRectObject(canvas, "Panel", {0, 1}, {40, -40}, {300, 150});
        panel->AddComponent<Image>()->color = {0, 0, 1, 1};
        GameObject* dot = UiRectObject(canvas, "Dot", {1, 1}, {-40, -40}, {200, 200});
        auto* di = dot->AddComponent<Image>();
        di->color = {0, 1, 0, 1};
        di->sprite = "circle";
        // The other procedural sprites, in a row for whoever looks at the picture.
        const char* sprites[] = {"rounded", "star", "lock", "arrow", "glow"};
        for (int i = 0; i < 5; ++i) {
            GameObject* s = UiRectObject(canvas, sprites[i], {1, 0}, {-40.0f - i * 150.0f, 40}, {130, 130});
            auto* img = s->AddComponent<Image>();
            img->sprite = sprites[i];
            img->color = {1, 0.8f, 0.1f, 1};
        }
        GameObject* label = UiRectObject(canvas, "Label", {0, 0}, {40, 40}, {900, 140});
        auto* t = label->AddComponent<Text>();
        t->text = "Skybus ÄÖ ★ 123";
        t->fontSize = 90;
        t->color = {1, 1, 1, 1};
        t->alignment = Text::Alignment::MiddleLeft;
    }

    // The same for a point of the 1920x1080 canvas (origin bottom-left).
    glm::vec2 CanvasPoint(glm::vec2 canvas) const {
        return CanvasToWindow(canvas, glm::vec2(window.drawableSize()));
    }

    Light* sun = nullptr;
    GameObject* box = nullptr;
    GameObject* ground = nullptr;
};

TEST_F(RendererTest, ScreenshotShowsWorldSkyAndUiWhereTheyBelong) {
    Picture pic = Capture("scene");
    ASSERT_EQ(glm::ivec2(pic.w, pic.h), window.drawableSize());

    glm::vec3 boxFace = pic.Around(Project({0, 1, -1}), 3);
    EXPECT_GT(boxFace.r, 1.8f * boxFace.g) << "box not red at its projected centre";
    EXPECT_GT(boxFace.r, 1.8f * boxFace.b);

    glm::vec3 sky = pic.Around({pic.w * 0.5f, pic.h * 0.12f}, 3);
    EXPECT_GT(sky.b, sky.r + 20) << "sky not blue above the box";

    glm::vec3 panel = pic.Around(CanvasPoint({40 + 150, 1080 - 40 - 75}), 3);
    EXPECT_LT(panel.r, 10);
    EXPECT_LT(panel.g, 10);
    EXPECT_GT(panel.b, 245) << "UI image colour must not be lit, fogged or blended";

    // The circle sprite is green in its middle and leaves its rect's corners to the sky.
    glm::vec3 dotCentre = pic.Around(CanvasPoint({1920 - 140, 1080 - 140}), 3);
    glm::vec3 dotCorner = pic.Around(CanvasPoint({1920 - 236, 1080 - 236}), 1);
    EXPECT_GT(dotCentre.g, 245);
    EXPECT_LT(dotCentre.r, 10);
    EXPECT_LT(dotCorner.g, 200) << "circle drawn as a square";
    glm::vec3 star = pic.Around(CanvasPoint({1920 - 40 - 150 - 65, 40 + 65}), 3);
    glm::vec3 starCorner = pic.Around(CanvasPoint({1920 - 40 - 150 - 128, 40 + 2}), 1);
    EXPECT_GT(star.r, 245);
    EXPECT_GT(star.r - star.b, 150);
    EXPECT_LT(starCorner.r - starCorner.b, 100) << "star drawn as a square";

    // Text: some white glyph pixels inside its rect, but far from a filled block.
    int white = 0, total = 0;
    glm::vec2 a = CanvasPoint({40, 40 + 140}), b = CanvasPoint({40 + 900, 40});
    for (int y = static_cast<int>(a.y); y < static_cast<int>(b.y); ++y)
        for (int x = static_cast<int>(a.x); x < static_cast<int>(b.x); ++x, ++total)
            if (Brightness(pic.At(x, y)) > 235) ++white;
    EXPECT_GT(white, total / 40) << "text missing";
    EXPECT_LT(white, total / 2) << "text drawn as a block";
}

// A quad of `size` in X/Y facing -Z (towards the camera), uv (0, 0) at its top-left corner.
MeshData Quad(glm::vec2 size, glm::u8vec4 color) {
    MeshData m;
    const glm::vec2 h = size * 0.5f;
    m.vertices = {{{-h.x, h.y, 0}, {0, 0, -1}, {0, 0}, color},
                  {{h.x, h.y, 0}, {0, 0, -1}, {1, 0}, color},
                  {{-h.x, -h.y, 0}, {0, 0, -1}, {0, 1}, color},
                  {{h.x, -h.y, 0}, {0, 0, -1}, {1, 1}, color}};
    // Clockwise seen from -Z.
    m.indices = {0, 1, 2, 2, 1, 3};
    return m;
}

// Made meshes, a made texture and a see-through pane, straight into the window (quality 0) and
// through the multisampled target (quality 1): a vertex-coloured quad shows its paint and follows
// its mesh being made again and removed, a hundred copies cost no more draws than one, a textured
// quad shows its texture the right way up, and the red box and the sky show tinted through glass.
TEST_F(RendererTest, MadeMeshesTexturesAndGlassShowAsMade) {
    ASSERT_TRUE(engine->meshes().Add("test/quad", Quad({1.6f, 1.6f}, {40, 230, 60, 255})));
    GameObject* made = Mesh("Made", "test/quad", {-3.2f, 1.2f, -1}, {1, 1, 1}, {1, 1, 1, 1});

    TextureImage stripes{4, 4, {}};  // top half yellow, bottom half blue
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            for (uint8_t c : y < 2 ? std::array<uint8_t, 4>{240, 220, 20, 255} : std::array<uint8_t, 4>{30, 60, 240, 255})
                stripes.rgba.push_back(c);
    ASSERT_TRUE(engine->textures().Add("test/stripes", stripes));
    ASSERT_TRUE(engine->meshes().Add("test/white", Quad({1.6f, 1.6f}, {255, 255, 255, 255})));
    GameObject* textured = Mesh("Textured", "test/white", {3.2f, 1.2f, -1}, {1, 1, 1}, {1, 1, 1, 1});
    textured->GetComponent<MeshRenderer>()->texture = "test/stripes";

    const glm::vec2 madeAt = Project({-3.2f, 1.2f, -1}), yellowAt = Project({3.2f, 1.6f, -1}),
                    blueAt = Project({3.2f, 0.8f, -1});
    // Through the pane: the box's left half, and the sky above it.
    const glm::vec2 glassBoxAt = Project({-0.5f, 1, -1}), plainBoxAt = Project({0.5f, 1, -1}),
                    glassSkyAt = Project({-1, 5.5f, -3});
    auto pane = [&](bool on) {
        if (on) {
            GameObject* g = Mesh("Glass", "plane", {-1, 3, -3}, {2, 1, 6}, {0.2f, 0.9f, 0.3f, 0.4f});
            g->transform().localRotation = glm::angleAxis(glm::radians(-90.0f), glm::vec3(1, 0, 0));
        } else if (GameObject* g = engine->FindPath("Glass")) {
            engine->Destroy(g);
        }
    };
    for (int q : {0, 1}) {
        SCOPED_TRACE("quality " + std::to_string(q));
        engine->screen().SetQualityLevel(q);
        ASSERT_TRUE(engine->meshes().Add("test/quad", Quad({1.6f, 1.6f}, {40, 230, 60, 255})));
        Picture clear = Capture("made-q" + std::to_string(q));
        const glm::vec3 green = clear.Around(madeAt, 3);
        EXPECT_GT(green.g, 1.6f * green.r) << "vertex colour lost";
        EXPECT_GT(green.g, 1.6f * green.b);
        const glm::vec3 yellow = clear.Around(yellowAt, 3), blue = clear.Around(blueAt, 3);
        EXPECT_GT(yellow.r, yellow.b + 60) << "texture's top row not at uv 0";
        EXPECT_GT(blue.b, blue.r + 60) << "texture's bottom row not at uv 1";

        pane(true);
        Picture glass = Capture("glass-q" + std::to_string(q));
        EXPECT_EQ(window.renderer()->stats().seeThrough, 1);
        const glm::vec3 through = glass.Around(glassBoxAt, 3), bare = glass.Around(plainBoxAt, 3);
        const glm::vec3 before = clear.Around(glassBoxAt, 3);
        EXPECT_GT(bare.r, 1.8f * bare.g) << "the box beside the pane is not red";
        EXPECT_GT(through.g, before.g + 20) << "the pane does not tint the box";
        EXPECT_GT(through.r, before.r * 0.45f) << "the box does not show through the pane";
        const glm::vec3 sky = clear.Around(glassSkyAt, 3), skyThrough = glass.Around(glassSkyAt, 3);
        EXPECT_GT(skyThrough.g, sky.g * 0.6f) << "the sky behind the pane is gone";
        EXPECT_GT(skyThrough.g - skyThrough.r, sky.g - sky.r + 5) << "the pane does not tint the sky";
        EXPECT_LT(Brightness(skyThrough), Brightness(sky) - 15) << "the pane is not drawn over the sky";
        pane(false);

        // Made again in red, then removed: drawn as it is now, then not at all.
        ASSERT_TRUE(engine->meshes().Add("test/quad", Quad({1.6f, 1.6f}, {230, 40, 40, 255})));
        const glm::vec3 red = Capture("remade-q" + std::to_string(q)).Around(madeAt, 3);
        EXPECT_GT(red.r, 1.6f * red.g) << "still drawn from the old mesh";
        engine->meshes().Remove("test/quad");
        const glm::vec3 gone = Capture("removed-q" + std::to_string(q)).Around(madeAt, 3);
        EXPECT_LT(gone.r, 1.3f * gone.g) << "drawn after its mesh went";
    }
    made->SetActive(false);

    // A row of copies of one mesh: one instanced draw, not one each.
    ASSERT_TRUE(engine->meshes().Add("test/quad", Quad({0.3f, 0.3f}, {40, 230, 60, 255})));
    made->SetActive(true);
    Capture("one-copy");
    const int drawsForOne = window.renderer()->stats().drawCalls;
    const int seenForOne = window.renderer()->stats().meshInstances;
    for (int i = 0; i < 99; ++i)
        Mesh("Copy", "test/quad", {-6.0f + 0.12f * i, 0.3f, 6}, {1, 1, 1}, {1, 1, 1, 1});
    Capture("hundred-copies");
    EXPECT_EQ(window.renderer()->stats().meshInstances, seenForOne + 99);
    EXPECT_EQ(window.renderer()->stats().drawCalls, drawsForOne) << "copies of one mesh drawn one by one";
}

TEST_F(RendererTest, QualityLevelsChangeShadowsEdgeSmoothingAndRain) {
    GameObject* rainObj = engine->CreateObject("Rain");
    rainObj->AddComponent<RainEmitter>();

    // A ground point in the box's shadow (the sun shines along +X and down) and one in the open.
    glm::vec2 shaded = Project({1.8f, 0.0f, -0.3f});
    glm::vec2 open = Project({-2.5f, 0.0f, -2.5f});

    struct Row {
        int quality;
        int shadowMap;
        int minSamples;
        bool edgeFilter;
        bool shadowed;
    };
    int dropsAt1 = 0;
    for (const Row& r : {Row{0, 0, 0, false, false}, Row{1, 1024, 0, true, true}, Row{2, 2048, 4, false, true}}) {
        SCOPED_TRACE("quality " + std::to_string(r.quality));
        engine->screen().SetQualityLevel(r.quality);
        Picture pic = Capture("quality" + std::to_string(r.quality));
        const auto& st = window.renderer()->stats();
        EXPECT_EQ(st.shadowMapSize, r.shadowMap);
        EXPECT_EQ(st.edgeFilter, r.edgeFilter);
        if (r.minSamples == 0) {
            EXPECT_EQ(st.samples, 0);
        } else {
            EXPECT_GE(st.samples, r.minSamples);
        }
        EXPECT_GT(st.rainDrops, 0);
        if (r.quality == 1) dropsAt1 = st.rainDrops;
        if (r.quality == 2) {
            EXPECT_EQ(st.rainDrops, 2 * dropsAt1);
        }

        glm::vec3 boxFace = pic.Around(Project({0, 1, -1}), 3);
        EXPECT_GT(boxFace.r, 1.5f * boxFace.g);
        float ratio = Brightness(pic.Around(shaded, 3)) / std::max(1.0f, Brightness(pic.Around(open, 3)));
        if (r.shadowed) {
            EXPECT_LT(ratio, 0.8f) << "no shadow behind the box";
        } else {
            EXPECT_GT(ratio, 0.9f) << "shadow drawn at quality 0";
        }
    }
}

// A puff of smoke lightens the ground it hangs over as a soft disc (the quad's corners stay clear),
// a spark adds light, and a skid mark darkens the road.
TEST_F(RendererTest, ParticlesAreSoftDiscsAndSkidMarksDarkenTheGround) {
    engine->screen().SetQualityLevel(2);
    auto* smoke = engine->CreateObject("Smoke")->AddComponent<ParticleEmitter>();
    auto* sparks = engine->CreateObject("Sparks")->AddComponent<ParticleEmitter>();
    for (ParticleEmitter* e : {smoke, sparks}) {
        e->lifetime = 100.0f;
        e->spread = 0.0f;
        e->startSize = e->endSize = 1.6f;
        e->startColor = e->endColor = {1.0f, 1.0f, 1.0f, 0.9f};
    }
    sparks->additive = true;
    sparks->startColor = sparks->endColor = {1.0f, 0.6f, 0.1f, 1.0f};
    auto* marks = engine->CreateObject("Marks")->AddComponent<SkidMarks>();
    marks->width = 0.8f;

    const glm::vec3 puff(-2.5f, 0.8f, -2.5f), spark(-1.0f, 3.0f, -2.5f);
    const glm::vec2 puffAt = Project(puff), sparkAt = Project(spark), markAt = Project({2.8f, 0.0f, -3.0f});
    const glm::vec2 corner = Project(puff + glm::vec3(0.75f, 0.75f, 0.0f));
    Picture before = Capture("particles-before");

    smoke->Emit(1.0f, puff, glm::vec3(0.0f));
    sparks->Emit(1.0f, spark, glm::vec3(0.0f));
    marks->Mark(0, {2.8f, 0.0f, -4.0f}, {0, 1, 0}, 1.0f);
    marks->Mark(0, {2.8f, 0.0f, -2.0f}, {0, 1, 0}, 1.0f);
    Picture after = Capture("particles-after");
    const auto& st = window.renderer()->stats();
    EXPECT_EQ(st.particles, 2);
    EXPECT_EQ(st.skidSegments, 1);

    EXPECT_GT(Brightness(after.Around(puffAt, 2)), Brightness(before.Around(puffAt, 2)) + 60) << "smoke";
    EXPECT_NEAR(Brightness(after.Around(corner, 1)), Brightness(before.Around(corner, 1)), 6) << "square puff";
    const glm::vec3 glow = after.Around(sparkAt, 2), under = before.Around(sparkAt, 2);
    EXPECT_GT(glow.r, under.r + 60) << "spark";
    EXPECT_GT(glow.r - glow.b, under.r - under.b + 40) << "spark colour";
    EXPECT_LT(Brightness(after.Around(markAt, 1)), 0.6f * Brightness(before.Around(markAt, 1))) << "skid mark";
}

// Quality 1's edge filter changes the picture along the world's sharp edges and nowhere else:
// some pixels differ from the unfiltered picture, a small share of them, and none of the plain
// ground's or the sky's.
TEST_F(RendererTest, TheEdgeFilterSmoothsOnlyEdges) {
    engine->screen().SetQualityLevel(1);
    // A long thin slanted bar: a silhouette full of stairs.
    GameObject* bar = Mesh("Bar", "box", {0, 2.5f, -2}, {6, 0.15f, 0.15f}, {0.1f, 0.1f, 0.1f, 1});
    bar->transform().localRotation = glm::angleAxis(glm::radians(12.0f), glm::vec3(0, 0, 1));
    window.renderer()->edgeFilterOn = false;
    Picture sharp = Capture("edges-off");
    window.renderer()->edgeFilterOn = true;
    Picture smooth = Capture("edges-on");
    EXPECT_TRUE(window.renderer()->stats().edgeFilter);
    ASSERT_EQ(sharp.rgba.size(), smooth.rgba.size());
    int changed = 0;
    for (int y = 0; y < sharp.h; ++y)
        for (int x = 0; x < sharp.w; ++x)
            if (glm::length(sharp.At(x, y) - smooth.At(x, y)) > 12.0f) ++changed;
    EXPECT_GT(changed, 200) << "no edge was smoothed";
    EXPECT_LT(changed, sharp.w * sharp.h / 50) << "more than the edges changed";
    for (glm::vec2 flat : {Project({-2.5f, 0.0f, -2.5f}), glm::vec2(sharp.w * 0.5f, sharp.h * 0.12f)})
        EXPECT_LT(glm::length(sharp.Around(flat, 3) - smooth.Around(flat, 3)), 2.0f) << "a flat area changed";
}

// Drawn at half the window's resolution, the world keeps its place in the picture and its target
// shrinks to a quarter, at both qualities that scale; the 2D layer over it stays as sharp as ever.
// Slow frames reported to the automatic scale take the world's resolution down.
TEST_F(RendererTest, TheWorldAtALowerResolutionKeepsItsPlaceAndTheUiStaysSharp) {
    GlRenderer& r = *window.renderer();
    const glm::ivec2 size = window.drawableSize();
    const glm::ivec2 half((size.x + 1) / 2, (size.y + 1) / 2);
    r.SetWorldScale(0.5f);
    for (int q : {0, 1}) {
        SCOPED_TRACE("quality " + std::to_string(q));
        engine->screen().SetQualityLevel(q);
        for (int i = 0; i < 10; ++i) engine->Frame(1.0 / 60.0);
        Picture pic = Capture("half-resolution-q" + std::to_string(q));
        ASSERT_EQ(glm::ivec2(pic.w, pic.h), size);
        EXPECT_EQ(glm::ivec2(r.stats().worldWidth, r.stats().worldHeight), half);
        // At quality 1 the smoothed picture waits in a colour target of the world's size.
        const int64_t shadow = q == 1 ? 1024 * 1024 * 4 : 0, smoothed = q == 1 ? static_cast<int64_t>(half.x) * half.y * 4 : 0;
        EXPECT_EQ(r.stats().targetBytes, static_cast<int64_t>(half.x) * half.y * 8 + shadow + smoothed);
        const glm::vec3 boxFace = pic.Around(Project({0, 1, -1}), 3);
        EXPECT_GT(boxFace.r, 1.8f * boxFace.g) << "box not red at its projected centre";
        const glm::vec3 sky = pic.Around({pic.w * 0.5f, pic.h * 0.12f}, 3);
        EXPECT_GT(sky.b, sky.r + 20) << "sky not blue above the box";
        // Across the blue panel's left edge, from the world to the panel's blue, in at most two
        // pixels: the panel was not drawn at the world's resolution and scaled up.
        const glm::vec2 edge = CanvasPoint({40, 1080 - 40 - 75});
        const int y = static_cast<int>(edge.y), x0 = static_cast<int>(edge.x);
        const glm::vec3 beside = pic.At(x0 - 5, y);  // the world left of the panel, locally flat
        int between = 0;
        for (int x = x0 - 4; x <= x0 + 4; ++x) {
            const glm::vec3 c = pic.At(x, y);
            const bool panel = c.b > 245 && c.r < 10 && c.g < 10;
            const bool world = glm::length(c - beside) < 12.0f;
            if (!panel && !world) ++between;
        }
        EXPECT_LE(between, 2) << "the 2D layer is blurred";
        EXPECT_GT(pic.At(x0 + 3, y).b, 245);
    }

    r.SetWorldScale(0.0f);  // automatic
    engine->screen().SetQualityLevel(1);
    for (int i = 0; i < 3 * ResolutionScale::kRun; ++i) {
        engine->Frame(1.0 / 60.0);
        r.ReportFrameTime(4.0 * r.resolution().budget());
    }
    engine->Frame(1.0 / 60.0);
    EXPECT_EQ(r.stats().worldWidth, static_cast<int>(std::lround(size.x * ResolutionScale::kMin)))
        << "frames four times over budget leave the world at full resolution";
    r.SetWorldScale(1.0f);
}

// The world's render targets are sized by the quality level and the window, made when a world is
// drawn, and given back when a full-screen page has hidden it for a while; the page alone,
// building the next scene's shaders, holds none of them.
TEST_F(RendererTest, RenderTargetsFollowWhatIsDrawn) {
    const glm::ivec2 size = window.drawableSize();
    const int64_t pixels = static_cast<int64_t>(size.x) * size.y;
    GlRenderer& r = *window.renderer();
    for (const auto& [q, bytes] : {std::pair{1, pixels * 8 + 1024 * 1024 * 4},
                                   std::pair{2, pixels * 4 * 8 + 2048 * 2048 * 4}}) {
        engine->screen().SetQualityLevel(q);
        for (int i = 0; i < 10; ++i) engine->Frame(1.0 / 60.0);  // the shaders are built, their stand-ins gone
        EXPECT_EQ(r.stats().targetBytes, bytes) << "quality " << q;
    }
    engine->screen().SetQualityLevel(1);
    GameObject* canvas = engine->CreateObject("PageCanvas");
    canvas->AddComponent<Canvas>();
    auto* page = UiRectObject(canvas, "Page", {0.5f, 0.5f}, {0, 0}, {1920, 1080})->AddComponent<Image>();
    page->color = {0.1f, 0.6f, 0.9f, 1};
    for (int i = 0; i < 40; ++i) engine->Frame(1.0 / 60.0);
    EXPECT_TRUE(r.stats().worldHidden);
    EXPECT_EQ(r.stats().targetBytes, 0) << "a page that hides the world keeps its targets";
    // A scene's first frames behind its loading page build its shaders without the real targets.
    engine->screen().SetQualityLevel(2);
    engine->Frame(1.0 / 60.0);
    EXPECT_LT(r.stats().targetBytes, 64 * 1024) << "the shaders' warm-up made the world's targets";
}

TEST_F(RendererTest, OnlyAnOpaqueFullScreenPageSkipsTheWorld) {
    GameObject* canvas = engine->CreateObject("PageCanvas");
    canvas->AddComponent<Canvas>();
    GameObject* page = UiRectObject(canvas, "Page", {0.5f, 0.5f}, {0, 0}, {1920, 1080});
    auto* img = page->AddComponent<Image>();
    const glm::vec2 boxAt = Project({0, 1, -1});
    struct Row {
        const char* name;
        glm::vec2 size;
        float alpha;
        const char* sprite;
        bool hidden;
    };
    for (const Row& r : {Row{"opaque", {1920, 1080}, 1.0f, "", true},
                         Row{"translucent", {1920, 1080}, 0.9f, "", false},
                         Row{"rounded", {1920, 1080}, 1.0f, "rounded", false},
                         Row{"short", {1920, 1000}, 1.0f, "", false}}) {
        SCOPED_TRACE(r.name);
        page->GetComponent<RectTransform>()->sizeDelta = r.size;
        img->color = {0.1f, 0.6f, 0.9f, r.alpha};
        img->sprite = r.sprite;
        Picture pic = Capture(std::string("page-") + r.name);
        EXPECT_EQ(window.renderer()->stats().worldHidden, r.hidden);
        EXPECT_EQ(window.renderer()->stats().meshInstances > 0, !r.hidden);
        glm::vec3 c = pic.Around(boxAt, 3);
        if (r.hidden) {
            EXPECT_NEAR(c.r, 0.1f * 255, 3);
            EXPECT_NEAR(c.b, 0.9f * 255, 3);
        } else if (r.alpha < 1.0f) {
            EXPECT_GT(c.r, 0.1f * 255 + 5) << "the red box must show through the translucent page";
        }
    }
}

// A frame that would draw what the window already shows is skipped, and not swapped in: a page at
// rest costs nothing to draw; any change on it, a moving world or a screenshot draws again.
TEST_F(RendererTest, AFrameLikeTheOneShownIsNotDrawnAgain) {
    GlRenderer& r = *window.renderer();
    auto frame = [&] {
        window.PumpEvents();
        engine->Frame(1.0 / 60.0);
        window.Present();
        return r.frameChanged();
    };
    frame();
    EXPECT_TRUE(frame()) << "the world is drawn anew every frame";

    GameObject* canvas = engine->CreateObject("PageCanvas");
    canvas->AddComponent<Canvas>();
    auto* page = UiRectObject(canvas, "Page", {0.5f, 0.5f}, {0, 0}, {1920, 1080})->AddComponent<Image>();
    page->color = {0.1f, 0.6f, 0.9f, 1};
    EXPECT_TRUE(frame()) << "the page's first frame";
    EXPECT_FALSE(frame()) << "a page at rest drawn again";
    EXPECT_TRUE(r.stats().unchanged);
    EXPECT_FALSE(frame());

    page->color = {0.9f, 0.6f, 0.1f, 1};
    EXPECT_TRUE(frame()) << "a change on the page not shown";
    EXPECT_FALSE(frame());
    const glm::vec3 shown = Capture("page-at-rest").Around(CanvasPoint({960, 540}), 3);
    EXPECT_NEAR(shown.r, 0.9f * 255, 3) << "a screenshot of a page at rest";
    r.Invalidate();
    EXPECT_TRUE(frame()) << "the window lost its picture and was not drawn again";
}

// A spot light is worked out only for the meshes it can reach, and a wide ground is cut around
// the shadowed and lit area: the light still shows where it falls, a box beyond its range stays
// as it was, and no seam between the ground's pieces lets the sky through.
TEST_F(RendererTest, SpotLightsAndShadowsReachOnlyWhatTheyCoverWithoutSeams) {
    engine->screen().SetQualityLevel(1);
    ground->transform().localScale = {800, 1, 800};
    Mesh("Far", "box", {-6, 1, 40}, {2, 2, 2}, {0.9f, 0.15f, 0.1f, 1});
    const glm::vec2 boxAt = Project({0, 1, -1}), farAt = Project({-6, 1, 39});
    sun->intensity = 0.2f;  // a dim day, so the headlight shows
    Picture dark = Capture("spot-off");

    GameObject* lamp = engine->CreateObject("Lamp");
    lamp->transform().localPosition = {0, 1.5f, -5};
    lamp->transform().LookAt({0, 1, 0});
    auto* spot = lamp->AddComponent<Light>();
    spot->type = Light::Type::Spot;
    spot->range = 12;
    spot->spotAngle = 40;
    spot->intensity = 2;
    Picture lit = Capture("spot-on");
    const auto& st = window.renderer()->stats();
    EXPECT_EQ(st.spotLights, 1);
    EXPECT_GT(st.spotLitMeshes, 0);
    EXPECT_LT(st.spotLitMeshes, st.meshInstances) << "every mesh pays for a light that reaches few";
    EXPECT_LT(st.shadowReceivers, st.meshInstances) << "the ground was not cut around the shadow map";
    EXPECT_GT(Brightness(lit.Around(boxAt, 3)), Brightness(dark.Around(boxAt, 3)) + 25) << "the light does not show";
    EXPECT_NEAR(Brightness(lit.Around(farAt, 2)), Brightness(dark.Around(farAt, 2)), 3) << "lit beyond its range";

    // Below the horizon every pixel is ground, box or shadow: none of the sky's blue.
    const int horizon = static_cast<int>(Project({0, 0, 100}).y);
    int skyPixels = 0;
    for (int y = horizon; y < lit.h; ++y)
        for (int x = 0; x < lit.w; ++x) {
            const glm::vec3 c = lit.At(x, y);
            if (c.b > c.g + 10 && c.b > c.r + 10) ++skyPixels;
        }
    EXPECT_EQ(skyPixels, 0) << "sky shows through the ground";
}

// The sky leaves out the cells the ground surely covers and works out the sun's disc only near
// it: the picture is the same as with the full sky over every cell, at each quality level.
TEST_F(RendererTest, SkyLeavesOutOnlyWhatTheGroundCovers) {
    ground->transform().localScale = {800, 1, 800};
    sun->transform().LookAt(glm::normalize(glm::vec3(0.1f, -0.12f, -1.0f)));  // low, ahead
    camera->transform().LookAt({0, 2.5f, 0});
    for (int q : {0, 1}) {
        engine->screen().SetQualityLevel(q);
        window.renderer()->skyPass().sortCells = false;
        Picture full = Capture("sky-full-q" + std::to_string(q));
        window.renderer()->skyPass().sortCells = true;
        Picture sorted = Capture("sky-sorted-q" + std::to_string(q));
        const auto& st = window.renderer()->stats();
        EXPECT_GT(st.skyCovered, 0) << "q" << q << ": nothing known to be covered by an 800 m ground";
        EXPECT_GT(st.skyPlain, 0) << "q" << q;
        EXPECT_GT(st.skySun, 0) << "q" << q << ": the sun is in view";
        EXPECT_LT(st.skySun, st.skyPlain) << "q" << q << ": the disc is worked out far from the sun";
        ASSERT_EQ(full.rgba.size(), sorted.rgba.size());
        int worst = 0;
        for (size_t i = 0; i < full.rgba.size(); ++i) worst = std::max(worst, std::abs(full.rgba[i] - sorted.rgba[i]));
        EXPECT_LE(worst, 1) << "q" << q << ": leaving cells out changed the picture";
    }
}

TEST_F(RendererTest, SunIntensityAndSkyMaterialComeFromTheScene) {
    glm::vec2 ground = Project({-2.5f, 0.0f, -2.5f});
    float bright = Brightness(Capture("bright").Around(ground, 3));
    sun->intensity = 0.3f;
    float dim = Brightness(Capture("dim").Around(ground, 3));
    EXPECT_LT(dim, bright * 0.75f);

    // A storm sky swapped in through the scene-wide settings turns the sky grey.
    GameObject* skyObj = engine->CreateObject("Storm");
    auto* storm = skyObj->AddComponent<SkyMaterial>();
    storm->zenith = {0.25f, 0.26f, 0.28f, 1};
    storm->horizon = {0.45f, 0.46f, 0.48f, 1};
    storm->storm = true;
    GameObject* settings = engine->CreateObject("RenderSettings");
    settings->AddComponent<RenderSettings>()->skybox = Ref<SkyMaterial>(storm);
    glm::vec3 sky = Capture("storm").Around({window.drawableSize().x * 0.5f, window.drawableSize().y * 0.12f}, 3);
    EXPECT_LT(sky.b - sky.r, 20) << "storm sky still blue";
}

TEST_F(RendererTest, FieldOfViewAndCameraSwitchChangeTheView) {
    const glm::vec2 centre(window.drawableSize().x * 0.5f, window.drawableSize().y * 0.62f);
    camera->fieldOfView = 20.0f;
    Capture("narrow");
    EXPECT_EQ(window.renderer()->stats().culled, 0);
    // With a narrow view the box fills a wider share of the frame: count red pixels per row.
    auto redWidth = [&](const Picture& p) {
        int n = 0;
        for (int x = 0; x < p.w; ++x) {
            glm::vec3 c = p.At(x, static_cast<int>(Project({0, 1, -1}).y));
            if (c.r > 1.5f * c.g) ++n;
        }
        return n;
    };
    int narrow = redWidth(Capture("narrow2"));
    camera->fieldOfView = 60.0f;
    int wide = redWidth(Capture("wide"));
    EXPECT_GT(narrow, wide * 2);

    // A second camera with a higher depth takes over; deactivating it hands the view back.
    GameObject* top = engine->CreateObject("TopCamera");
    top->transform().localPosition = {0, 3, 8};
    top->transform().LookAt({0, 1, 100});  // looking away from the box
    top->AddComponent<Camera>()->depth = 1;
    glm::vec3 away = Capture("away").Around(centre, 3);
    EXPECT_LT(away.r, 1.5f * away.g) << "still looking at the box";
    top->SetActive(false);
    glm::vec3 back = Capture("back").Around(Project({0, 1, -1}), 3);
    EXPECT_GT(back.r, 1.8f * back.g);
    (void)centre;
}

// A camera that asks for few redraws gets its last world back between them: a moved box stays
// where it was drawn until the next redraw is due, and a change of camera redraws at once.
TEST_F(RendererTest, ASlowCameraReusesItsLastWorldUntilItsNextRedraw) {
    camera->redrawsPerSecond = 4.0f;
    const glm::vec2 boxAt = Project({0, 1, -1});
    auto red = [](glm::vec3 c) { return c.r > 1.8f * c.g; };
    EXPECT_TRUE(red(Capture("slow-drawn").Around(boxAt, 3)));
    EXPECT_FALSE(window.renderer()->stats().worldReused);

    box->transform().localPosition.x = 100.0f;
    EXPECT_TRUE(red(Capture("slow-kept").Around(boxAt, 3))) << "redrawn before it was due";
    EXPECT_TRUE(window.renderer()->stats().worldReused);

    for (int i = 0; i < 15; ++i) engine->Frame(1.0 / 60.0);  // a quarter of a second: one redraw due
    EXPECT_FALSE(red(Capture("slow-redrawn").Around(boxAt, 3))) << "the box's old place is still shown";

    box->transform().localPosition.x = 0.0f;
    GameObject* other = engine->CreateObject("OtherCamera");
    other->transform().localPosition = camera->transform().localPosition;
    other->transform().localRotation = camera->transform().localRotation;
    other->AddComponent<Camera>()->depth = 1;
    EXPECT_TRUE(red(Capture("slow-switched").Around(boxAt, 3)));
    EXPECT_FALSE(window.renderer()->stats().worldReused) << "a new camera showed the old one's picture";
}

// Over a slow camera's kept world, a frame where only a widget moved draws just that part anew;
// the picture must be the one a full redraw gives, the widget's old place showing the world again.
TEST_F(RendererTest, AMovedWidgetOverAKeptWorldRedrawsOnlyItsPartAndMatchesAFullRedraw) {
    camera->redrawsPerSecond = 1.0f;
    Capture("kept-full");
    GameObject* panel = engine->FindPath("Canvas/Panel");
    ASSERT_NE(panel, nullptr);
    panel->transform().localPosition.x += 400.0f;
    const Picture moved = Capture("kept-partial");
    const auto& stats = window.renderer()->stats();
    ASSERT_TRUE(stats.partial) << "the whole frame was drawn for one moved panel";
    EXPECT_GT(stats.redrawnPixels, 0);
    EXPECT_LT(stats.redrawnPixels, 1280 * 720 / 4);

    window.renderer()->Invalidate();
    const Picture full = Capture("kept-invalidated");
    ASSERT_FALSE(window.renderer()->stats().partial);
    ASSERT_TRUE(window.renderer()->stats().worldReused) << "the world was redrawn: the pictures cannot be compared";
    ASSERT_EQ(moved.rgba.size(), full.rgba.size());
    size_t differing = 0;
    for (size_t i = 0; i < full.rgba.size(); ++i) differing += moved.rgba[i] != full.rgba[i];
    EXPECT_EQ(differing, 0u);
    const glm::vec3 oldPlace = full.Around(CanvasPoint({40 + 150, 1080 - 40 - 75}), 3);
    EXPECT_GT(oldPlace.r + oldPlace.g, 60.0f) << "the panel's old place is still pure blue";
}

// Where the window is sent only the rectangle that changed, the back buffer is the kept frame:
// after a few frames that each moved a widget, the screen must show what a full redraw swapped in
// shows, with every old place of the widget given back to the world.
TEST_F(RendererTest, ChangedRectanglesShownAloneLeaveTheScreenAsAFullRedrawWould) {
    if (!window.showsPartOfBackBuffer()) GTEST_SKIP() << "this driver swaps every changed frame in whole";
    GlRenderer& r = *window.renderer();
    camera->redrawsPerSecond = 1.0f;
    auto frame = [&] {
        window.PumpEvents();
        engine->Frame(1.0 / 60.0);
        window.Present();
    };
    frame();
    EXPECT_TRUE(r.showing().part) << "a full frame over the kept world is swapped, losing the back buffer";
    EXPECT_EQ(r.showing().width * r.showing().height, 1280 * 720);
    GameObject* panel = engine->FindPath("Canvas/Panel");
    ASSERT_NE(panel, nullptr);
    for (int step = 0; step < 3; ++step) {
        panel->transform().localPosition += glm::vec3(150.0f, 60.0f, 0.0f);
        frame();
        ASSERT_TRUE(r.stats().partial) << "step " << step;
        ASSERT_TRUE(r.showing().part) << "step " << step;
        EXPECT_LT(r.showing().width * r.showing().height, 1280 * 720 / 4) << "step " << step;
    }
    const Picture parts = OnScreen();
    ASSERT_FALSE(parts.empty());

    r.SetShowsPartOfBackBuffer(false);
    frame();
    ASSERT_FALSE(r.stats().partial);
    ASSERT_FALSE(r.showing().part);
    ASSERT_TRUE(r.stats().worldReused) << "the world was redrawn: the pictures cannot be compared";
    const Picture full = OnScreen();
    ASSERT_EQ(parts.rgba.size(), full.rgba.size());
    size_t differing = 0;
    for (size_t i = 0; i < full.rgba.size(); ++i) differing += parts.rgba[i] != full.rgba[i];
    EXPECT_EQ(differing, 0u);
}

TEST_F(RendererTest, TheFocusRingFollowsARoundedButtonsCorners) {
    // A rounded button in the canvas middle, 400 x 120; a key press shows the focus on it.
    GameObject* canvas = engine->FindPath("Canvas");
    ASSERT_NE(canvas, nullptr);
    GameObject* b = UiRectObject(canvas, "Focused", {0.5f, 0.5f}, {0, 0}, {400, 120});
    auto* img = b->AddComponent<Image>();
    img->sprite = "rounded";
    img->color = {0.1f, 0.2f, 0.8f, 1};
    b->AddComponent<Button>();
    Capture("unfocused");  // the display's pointer turns up once; that alone hides a focus
    engine->input().KeyDown("Down");
    engine->Frame(1.0 / 60.0);
    engine->input().KeyUp("Down");
    Picture pic = Capture("focus");

    auto white = [](glm::vec3 c) { return c.r > 230 && c.g > 230 && c.b > 230; };
    // The light band runs 6 to 12 canvas units outside the button, the dark one to 15.
    EXPECT_TRUE(white(pic.Around(CanvasPoint({960, 540 + 60 + 9}), 0))) << "no ring above the button";
    EXPECT_TRUE(white(pic.Around(CanvasPoint({960 + 200 + 9, 540}), 0))) << "no ring beside the button";
    EXPECT_FALSE(white(pic.Around(CanvasPoint({960, 540 + 60 + 3}), 0))) << "the gap is filled";
    EXPECT_FALSE(white(pic.Around(CanvasPoint({960, 540}), 0))) << "the ring covers the button";
    // 10 units out on both sides of a corner lies in a square frame's band, outside a rounded one.
    EXPECT_FALSE(white(pic.Around(CanvasPoint({960 - 200 - 10, 540 + 60 + 10}), 0))) << "square corners";
}

}  // namespace
}  // namespace sky
