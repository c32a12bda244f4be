#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "GameplayFixture.h"
#include "gameplay/Autopilot.h"
#include "roads/RoadObjects.h"
#include "roads/Route.h"
#include "roads/TrackChain.h"

namespace sky::gameplaytest {
namespace {

// The real bus on a road laid from pieces, far from the level's own track: the autopilot follows
// the road's route across every join, through a banked climbing turn, an S-bend, a crossing and
// over a jump, to the end, without leaving the deck, and its wheels never jolt at a join.
TEST_F(GameplayTest, TheBusDrivesARoadLaidFromPiecesFromEndToEnd) {
    Open(1);
    TrackChain chain({{3000, 120, 0}, 0, 11});
    chain.Add(RoadPiece::Straight(40).Barriers(Barrier::ConcreteWall));
    chain.Add(RoadPiece::BankedTurn(90, 45, 10).Rise(4).Barriers(Barrier::GuardRail));
    chain.Add(RoadPiece::Straight(30));
    chain.Add(RoadPiece::SBend(60, 6));
    chain.Add(RoadPiece::Intersection(24));
    chain.Add(RoadPiece::Curve(-60, 40).Rise(-3));
    chain.Add(RoadPiece::Straight(40));
    chain.Add(RoadPiece::Jump(10, 6, -1.5f));
    chain.Add(RoadPiece::Straight(60));
    std::vector<RoadStrip> roads = {chain.road()};
    for (const RoadStrip& side : chain.sideRoads()) roads.push_back(side);
    PlaceRoads(engine(), "test/road", roads, [](float, float) { return 0.0f; });

    Route route(chain.road().path);
    route.SetSpeed(0, 14);
    route.LimitToBends(3.0f);
    std::vector<glm::vec4> points = route.Sample(2.0f);

    Player& p = player();
    p.body()->Teleport(chain.start().position + glm::vec3(0, 0.3f, 8), glm::quat(1, 0, 0, 0));
    session->Frames(30);
    auto* pilot = p.gameObject().GetComponent<Autopilot>();
    if (!pilot) pilot = p.gameObject().AddComponent<Autopilot>();
    pilot->SetPath(points);
    pilot->SetEnabled(true);

    const Spline& path = chain.road().path;
    float worstOff = 0.0f, worstJolt = 0.0f, lastVy = 0.0f;
    Spline::Nearest near;
    for (int i = 0; i < 60 * 60; ++i) {
        session->Frames(1);
        glm::vec3 at = p.body()->transform().position();
        near = path.Closest(at);
        worstOff = std::max(worstOff, std::abs(near.lateral));
        float vy = p.body()->velocity().y;
        // The kicker, the flight and the landing are jolts by design; everywhere else there are none.
        bool jumping = near.distance > chain.PieceStart(7) - 2.0f && near.distance < chain.PieceStart(8) + 25.0f;
        if (i > 60 && !jumping) worstJolt = std::max(worstJolt, std::abs(vy - lastVy) * 60.0f);
        lastVy = vy;
        if (near.distance > path.length() - 20.0f) break;
    }
    EXPECT_GT(near.distance, path.length() - 20.0f) << "the bus got no further than " << near.distance << " m";
    EXPECT_LT(worstOff, 1.5f) << "left its line";
    EXPECT_LT(std::abs(near.height), 2.5f) << "not on the deck";
    EXPECT_LT(worstJolt, 4.9f) << "a vertical jolt of more than half a g";
    EXPECT_FALSE(gm->IsGameEnded);
}

}  // namespace
}  // namespace sky::gameplaytest
