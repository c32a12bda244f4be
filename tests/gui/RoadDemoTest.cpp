// A chain of every kind of road piece, laid, meshed and placed as a level would be, in the real
// window: the deck shows its asphalt, kerbs and lines where the road's own path puts them, the
// supports stand under it, and the picture is kept for a person to look at (SKYBUS_KEEP_SHOTS=1).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "app/Window.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "gui/Picture.h"
#include "gui/SceneWindow.h"
#include "roads/ProceduralTextures.h"
#include "roads/RoadObjects.h"
#include "roads/TrackChain.h"

namespace sky {
namespace {

using test::Picture;

class RoadDemoTest : public test::SceneWindowTest {
protected:
    RoadDemoTest() : SceneWindowTest("skybus-roads") {}
};

TEST_F(RoadDemoTest, AChainOfEveryPieceIsDrawnWhereItsPathRuns) {
    TrackChain chain({{0, 14, 0}, 0, 12});
    chain.Add(RoadPiece::Straight(40).Barriers(Barrier::ConcreteWall));
    chain.Add(RoadPiece::BankedTurn(90, 40, 14).Barriers(Barrier::GuardRail));
    chain.Add(RoadPiece::Ramp(40, 6).Barriers(Barrier::LowKerb));
    chain.Add(RoadPiece::Jump(10, 14, -1));
    chain.Add(RoadPiece::Straight(20));
    chain.Add(RoadPiece::Bridge(90, Supports::Arches));
    chain.Add(RoadPiece::Curve(-90, 30));
    chain.Add(RoadPiece::Intersection(24, 20));
    chain.Add(RoadPiece::Tunnel(50));
    chain.Add(RoadPiece::SBend(40, 6).Width(6));
    chain.Add(RoadPiece::Beam(30, 3));
    chain.Add(RoadPiece::Bridge(80, Supports::Cables).Width(10));
    std::vector<RoadStrip> roads = {chain.road()};
    for (const RoadStrip& side : chain.sideRoads()) roads.push_back(side);
    auto ground = [](float x, float z) { return 1.5f * std::sin(x * 0.03f) + 1.5f * std::cos(z * 0.02f) - 2.0f; };
    ProceduralTextures::AddAll(engine->textures());
    PlaceRoads(*engine, "demo/road", roads, ground);

    GameObject* floor = engine->CreateObject("Ground");
    floor->transform().localPosition = {60, -2, 150};
    floor->transform().localScale = {600, 1, 600};
    auto* fr = floor->AddComponent<MeshRenderer>();
    fr->mesh = "plane";
    fr->color = {0.35f, 0.5f, 0.3f, 1};
    GameObject* sun = engine->CreateObject("Sun");
    sun->transform().LookAt(glm::normalize(glm::vec3(0.5f, -1.0f, 0.4f)));
    sun->AddComponent<Light>()->intensity = 1.2f;
    // From behind the start, up and to the left, looking along the first straight into the turn.
    GameObject* cam = engine->CreateObject("Camera");
    cam->transform().localPosition = {-14, 26, -22};
    cam->transform().LookAt({14, 12, 45});
    camera = cam->AddComponent<Camera>();
    camera->farClip = 1500.0f;

    Picture pic = Capture("road-demo");
    ASSERT_FALSE(pic.empty());
    const Spline& path = chain.road().path;
    // The centre of the first straight between dashes: dark, grey asphalt.
    glm::vec3 asphalt = pic.Around(Project(path.PositionAt(14.0f) + glm::vec3(1.5f, 0, 0)), 2);
    EXPECT_LT(asphalt.r, 140);
    EXPECT_NEAR(asphalt.r, asphalt.b, 25) << "asphalt is not grey";
    // A centre dash, and the left kerb's red block (from 0 to 1 m, 2 to 3 m, ...).
    glm::vec3 dash = pic.Around(Project(path.PositionAt(1.5f)), 1);
    EXPECT_GT(dash.r, asphalt.r + 60) << "no centre line";
    Spline::Frame f = path.FrameAt(20.5f);
    glm::vec3 kerb = pic.Around(Project(f.position + f.right * 5.78f), 1);
    EXPECT_GT(kerb.r, 1.6f * kerb.g) << "no red kerb at the right edge";
    // Beside the road, down on the ground: not the road's colour.
    glm::vec3 beside = pic.Around(Project(path.PositionAt(14.0f) + glm::vec3(-20, -16, 0)), 2);
    EXPECT_GT(beside.g, beside.r + 10) << "the road covers the ground beside it";

    // At the crossing, looking on into the tunnel: its roof hides the sky above the road.
    const Connector& cross = chain.pieces()[7].entry;
    cam->transform().localPosition = cross.position - cross.forward() * 6.0f + cross.right() * 3.0f + glm::vec3(0, 5, 0);
    cam->transform().LookAt(cross.position + cross.forward() * 40.0f + glm::vec3(0, 2, 0));
    Picture junction = Capture("road-demo-junction");
    ASSERT_FALSE(junction.empty());
    const Connector& mouth = chain.pieces()[8].entry;
    glm::vec3 roof = junction.Around(Project(mouth.position + mouth.forward() * 10.0f + glm::vec3(0, 6.5f, 0)), 2);
    EXPECT_LT(roof.b, roof.r + 25) << "sky where the tunnel's roof should be";
}

}  // namespace
}  // namespace sky
