#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "roads/TrackChain.h"

namespace sky {
namespace {

const Connector kStart{{5, 30, -7}, 20.0f, 12.0f, 0.0f};

// Walks the joined road and checks that every piece's path starts on the last one's exit and
// that the frames turn smoothly all along (no twist at a join, none inside a piece).
void ExpectSmoothRoad(const TrackChain& chain, float maxTurnDegrees = 4.0f) {
    const Spline& path = chain.road().path;
    Spline::Frame last = path.FrameAt(0.0f);
    for (float s = 0.25f; s <= path.length(); s += 0.25f) {
        Spline::Frame f = path.FrameAt(s);
        EXPECT_GT(glm::dot(f.up, last.up), std::cos(glm::radians(maxTurnDegrees))) << "at " << s;
        last = f;
    }
    for (size_t i = 1; i < chain.pieces().size(); ++i)
        EXPECT_TRUE(chain.pieces()[i].entry.Matches(chain.pieces()[i - 1].exit)) << "piece " << i;
}

TEST(TrackChain, LoopsOfCurvesCloseOnTheirStart) {
    struct Case { std::string name; std::vector<RoadPiece> pieces; };
    std::vector<Case> cases = {
        {"four right quarters", {RoadPiece::Curve(90, 40), RoadPiece::Curve(90, 40), RoadPiece::Curve(90, 40),
                                 RoadPiece::Curve(90, 40)}},
        {"one full turn left", {RoadPiece::Curve(-360, 25)}},
        {"banked, climbing and falling", {RoadPiece::BankedTurn(180, 30, 15), RoadPiece::Curve(90, 30).Rise(6),
                                          RoadPiece::Curve(90, 30).Rise(-6)}},
    };
    // A track of all kinds that comes back: straights either side of the bends cancel.
    std::vector<RoadPiece> oval;
    for (int half = 0; half < 2; ++half) {
        oval.push_back(RoadPiece::Straight(60));
        oval.push_back(RoadPiece::Ramp(30, half ? -4.0f : 4.0f));
        for (int k = 0; k < 12; ++k) oval.push_back(RoadPiece::Curve(15, 35));
    }
    cases.push_back({"oval of short curves, ramps and straights", oval});
    for (const Case& c : cases) {
        TrackChain chain(kStart);
        for (const RoadPiece& p : c.pieces) chain.Add(p);
        EXPECT_TRUE(chain.end().Matches(kStart, 1e-3f))
            << c.name << ": ends " << glm::length(chain.end().position - kStart.position) << " m off, heading "
            << chain.end().heading;
        // The joined path arrives where the connectors say, and its frames close without a twist.
        EXPECT_LT(glm::length(chain.road().path.end() - kStart.position), 1e-3f) << c.name;
        Spline::Frame a = chain.road().path.FrameAt(0), b = chain.road().path.FrameAt(chain.road().path.length());
        EXPECT_GT(glm::dot(a.up, b.up), 0.99999f) << c.name;
        EXPECT_GT(glm::dot(a.right, b.right), 0.99999f) << c.name;
        ExpectSmoothRoad(chain);
    }
}

TEST(TrackChain, EveryKindOfPieceSnapsOnAndEndsWhereItsParametersSay) {
    struct Case {
        RoadPiece piece;
        glm::vec3 exitLocal;  // in the entry's frame: x right, z forward
        float turn, width;
    };
    std::vector<Case> cases = {
        {RoadPiece::Straight(30), {0, 0, 30}, 0, 12},
        {RoadPiece::Curve(90, 20), {20, 0, 20}, 90, 12},
        {RoadPiece::Curve(-90, 20), {-20, 0, 20}, -90, 12},
        {RoadPiece::SBend(40, -6), {-6, 0, 40}, 0, 12},
        {RoadPiece::BankedTurn(60, 50, 12), {50 * (1 - 0.5f), 0, 50 * std::sqrt(3.0f) / 2}, 60, 12},
        {RoadPiece::Ramp(40, 5), {0, 5, 40}, 0, 12},
        {RoadPiece::Jump(8, 14, -2), {0, -2, 22}, 0, 12},
        {RoadPiece::Beam(25, 3), {0, 0, 25}, 0, 3},
        {RoadPiece::Bridge(80).Width(9), {0, 0, 80}, 0, 9},
        {RoadPiece::Tunnel(50).Rise(2), {0, 2, 50}, 0, 12},
        {RoadPiece::Intersection(24), {0, 0, 24}, 0, 12},
        // A free path heads on from its last two points: atan(8 / 20).
        {RoadPiece::Path({{0, 0, 20}, {8, 2, 40}}), {8, 2, 40}, 21.80141f, 12},
    };
    for (const Case& c : cases) {
        TrackChain chain(kStart);
        chain.Add(RoadPiece::Straight(10));
        Connector entry = chain.end();
        const RoadPiece::Laid& laid = chain.Add(c.piece);
        glm::vec3 want = entry.position + entry.right() * c.exitLocal.x + glm::vec3(0, c.exitLocal.y, 0) +
                         entry.forward() * c.exitLocal.z;
        int kind = static_cast<int>(c.piece.kind);
        EXPECT_LT(glm::length(laid.exit.position - want), 1e-3f) << "kind " << kind;
        EXPECT_NEAR(laid.exit.heading, entry.heading + c.turn, 1e-4f) << "kind " << kind;
        EXPECT_NEAR(laid.exit.width, c.width, 1e-5f) << "kind " << kind;
        EXPECT_LT(glm::length(laid.path.end() - want), 1e-3f) << "kind " << kind;
        // The road's width follows the sections to the exit.
        EXPECT_NEAR(chain.road().WidthAt(chain.road().path.length()), c.width, 1e-4f) << "kind " << kind;
        // Ends are level along the road, so any piece may follow.
        EXPECT_NEAR(laid.path.FrameAt(laid.path.length()).forward.y, 0.0f, 1e-4f) << "kind " << kind;
        EXPECT_NEAR(chain.PieceStart(1), 10.0f, 1e-3f);
    }
}

TEST(TrackChain, BanksAreHeldWhereAsked) {
    TrackChain chain(kStart);
    chain.Add(RoadPiece::Straight(20));
    chain.Add(RoadPiece::BankedTurn(120, 40, 18).ExitBank(4));
    chain.Add(RoadPiece::Straight(20));
    const RoadStrip& road = chain.road();
    float start = chain.PieceStart(1), end = chain.PieceStart(2);
    EXPECT_NEAR(road.path.FrameAt(start).bank, 0.0f, 1e-4f);
    EXPECT_NEAR(road.path.FrameAt(0.5f * (start + end)).bank, 18.0f, 1e-3f);
    EXPECT_NEAR(road.path.FrameAt(end).bank, 4.0f, 1e-3f);
    EXPECT_NEAR(chain.pieces()[1].exit.bank, 4.0f, 1e-6f);
    // A piece eases from its entry's bank to its own exit bank, level unless asked.
    EXPECT_NEAR(road.path.FrameAt(end + 10).bank, 2.0f, 1e-3f);
    EXPECT_NEAR(chain.end().bank, 0.0f, 1e-6f);
    // Banked to the right on a right-hand turn: the right edge is the low one.
    Spline::Frame mid = road.path.FrameAt(0.5f * (start + end));
    EXPECT_LT(mid.right.y, -std::sin(glm::radians(17.9f)));
    ExpectSmoothRoad(chain);
}

TEST(TrackChain, JumpsLeaveAGapAndIntersectionsGrowSideRoads) {
    TrackChain chain(kStart);
    chain.Add(RoadPiece::Straight(10));
    chain.Add(RoadPiece::Jump(8, 15, -1));
    chain.Add(RoadPiece::Straight(10));
    chain.Add(RoadPiece::Intersection(30, 25));
    const RoadStrip& road = chain.road();
    float lip = chain.PieceStart(1) + chain.pieces()[1].path.KnotDistance(1);
    EXPECT_TRUE(road.HasDeckAt(lip - 0.5f));
    EXPECT_FALSE(road.HasDeckAt(lip + 1.0f));
    EXPECT_FALSE(road.HasDeckAt(chain.PieceStart(2) - 0.5f));
    EXPECT_TRUE(road.HasDeckAt(chain.PieceStart(2) + 0.5f));
    // The lip points up: the bus leaves it climbing.
    EXPECT_GT(road.path.FrameAt(lip - 0.01f).forward.y, 0.2f);

    const RoadPiece::Laid& cross = chain.pieces()[3];
    ASSERT_EQ(cross.branches.size(), 2u);
    std::vector<RoadStrip> sides = chain.sideRoads();
    ASSERT_EQ(sides.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const Connector& far = cross.branches[i];
        EXPECT_NEAR(far.heading, cross.entry.heading + (i == 0 ? -90.0f : 90.0f), 1e-4f);
        // A side road starts at the crossing's edge, in its middle, and runs out to its connector.
        const RoadStrip& side = sides[i];
        glm::vec3 middle = cross.entry.position + cross.entry.forward() * 15.0f;
        EXPECT_NEAR(glm::length(side.path.start() - middle), 6.0f, 1e-3f);
        EXPECT_LT(glm::length(side.path.end() - far.position), 1e-3f);
        EXPECT_NEAR(side.path.length(), 25.0f, 1e-3f);
    }
    // No lines and no barriers across the junction itself.
    const RoadSection* junction = road.SectionAt(chain.PieceStart(3) + 15.0f);
    ASSERT_NE(junction, nullptr);
    EXPECT_FALSE(junction->markings);
}

}  // namespace
}  // namespace sky
