// Each of the five landscapes in the real window: the land around a road seen from the road, as a
// driver sees it. The pictures stay in the screenshot folder with SKYBUS_KEEP_SHOTS set, to look at.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "app/Window.h"
#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshLibrary.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/SkyMaterial.h"
#include "gui/Picture.h"
#include "gui/SceneWindow.h"
#include "roads/Landscape.h"
#include "roads/ProceduralTextures.h"
#include "roads/TerrainRoadQuery.h"

namespace sky {
namespace {

// 700 m of sweeping road climbing from 32 to 44 m, and a flat ribbon along it to show where it runs.
std::vector<glm::vec3> RoadLine() {
    std::vector<glm::vec3> pts;
    for (int i = 0; i <= 140; ++i) {
        float t = static_cast<float>(i) / 140.0f;
        pts.push_back({110.0f * std::sin(t * 5.0f), 32.0f + 12.0f * t, 700.0f * t});
    }
    return pts;
}

MeshData Ribbon(const std::vector<glm::vec3>& pts, float halfWidth) {
    MeshData m;
    for (size_t i = 0; i < pts.size(); ++i) {
        glm::vec3 along = pts[std::min(i + 1, pts.size() - 1)] - pts[i > 0 ? i - 1 : 0];
        glm::vec3 side = glm::normalize(glm::vec3(along.z, 0, -along.x)) * halfWidth;
        for (float s : {-1.0f, 1.0f}) {
            MeshData::Vertex v;
            v.position = pts[i] + side * s;
            v.uv = {s * halfWidth / 4.0f, static_cast<float>(i) * 5.0f / 4.0f};
            v.color = {70, 72, 78, 255};
            m.vertices.push_back(v);
        }
        if (i == 0) continue;
        auto b = static_cast<uint32_t>(2 * i);
        for (uint32_t k : {b - 2, b, b - 1, b - 1, b, b + 1}) m.indices.push_back(k);
    }
    return m;
}

// One window for all five, so the shaders are built once.
class LandscapeViewTest : public test::SceneWindowTest {
protected:
    LandscapeViewTest() : SceneWindowTest("skybus-landscape", 960, 540) {}

    // Lays the landscape around the road with a sun and a camera on the road, and shows it.
    test::Picture Show(LandscapeKind kind, const std::vector<glm::vec3>& line, Color& fog) {
        TerrainRoadQuery road(line, 5.0f);
        GameObject* world = engine->CreateObject("World");
        auto* sky = engine->CreateObject("Sky", world)->AddComponent<SkyMaterial>();
        GameObject* level = engine->CreateObject("Level", world);
        Landscape land(kind, std::cref(road), road.boundsMin(), road.boundsMax());
        land.ApplyLook(*sky);
        fog = sky->fogColor;
        engine->CreateObject("RenderSettings", world)->AddComponent<RenderSettings>()->skybox = sky;
        land.Build(*engine, *level);
        engine->meshes().Add("level/road", Ribbon(line, 5.0f));
        auto* roadRenderer = engine->CreateObject("Road", level)->AddComponent<MeshRenderer>();
        roadRenderer->mesh = "level/road";
        roadRenderer->texture = "tex/asphalt";
        ProceduralTextures::Add(engine->textures(), {"tex/asphalt"});  // as a laid road makes it
        GameObject* sunObj = engine->CreateObject("Sun", world);
        sunObj->transform().SetLocalEulerAngles({42, -35, 0});
        sunObj->AddComponent<Light>()->intensity = 1.2f;
        // A driver's eye a little above the road a fifth of the way along, looking down the road.
        GameObject* camObj = engine->CreateObject("Camera", world);
        camObj->transform().localPosition = line[28] + glm::vec3(0, 5, 0);
        camObj->transform().LookAt(line[44] + glm::vec3(0, -4, 0));
        camObj->AddComponent<Camera>()->farClip = 2000.0f;

        test::Picture pic = Capture(std::string("landscape-") + LandscapeName(kind));
        engine->Destroy(world);
        engine->meshes().RemoveWithPrefix("level/");
        return pic;
    }

};

TEST_F(LandscapeViewTest, EachLandAroundTheRoadIsDrawnWithLightShadeAndDetail) {
    const std::vector<glm::vec3> line = RoadLine();
    for (int k = 0; k < static_cast<int>(LandscapeKind::Count); ++k) {
        const auto kind = static_cast<LandscapeKind>(k);
        SCOPED_TRACE(LandscapeName(kind));
        Color fogColor;
        test::Picture pic = Show(kind, line, fogColor);
        ASSERT_FALSE(pic.empty());
        // Below the horizon: not the fog's flat colour, and with light and shade and detail in it.
        glm::vec3 fog(fogColor.r * 255, fogColor.g * 255, fogColor.b * 255);
        glm::vec3 sum(0), sum2(0);
        int n = 0, unlikeFog = 0;
        for (int y = pic.h * 2 / 3; y < pic.h; y += 3)
            for (int x = 0; x < pic.w; x += 3, ++n) {
                glm::vec3 c = pic.At(x, y);
                sum += c;
                sum2 += c * c;
                if (glm::length(c - fog) > 40.0f) ++unlikeFog;
            }
        glm::vec3 mean = sum / static_cast<float>(n);
        glm::vec3 spread = glm::sqrt(glm::max(sum2 / static_cast<float>(n) - mean * mean, glm::vec3(0)));
        EXPECT_GT(unlikeFog, n / 2) << "the near ground is lost in fog";
        EXPECT_GT((spread.r + spread.g + spread.b) / 3.0f, 10.0f) << "flat paint";
    }
}

}  // namespace
}  // namespace sky
