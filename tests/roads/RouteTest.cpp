#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "roads/RouteFollower.h"
#include "roads/TrackChain.h"

namespace sky {
namespace {

Spline StraightAlongZ(float length) {
    Spline s({0, 0, 0});
    s.LineTo({0, 0, length});
    return s;
}

TEST(Route, SpeedsStepAndLanesBlendAlongTheRoute) {
    Route route(StraightAlongZ(200));
    route.SetSpeed(50, 8);
    route.SetSpeed(0, 15);
    route.SetLane(40, 2.0f, 20.0f);
    route.SetLane(100, -1.0f, 10.0f);
    struct Case { float at, speed, lane; };
    for (Case c : std::vector<Case>{{0, 15, 0}, {49.9f, 15, 0.985f}, {50, 8, 1.0f}, {60, 8, 2},
                                    {105, 8, 0.5f}, {150, 8, -1}, {500, 8, -1}}) {
        EXPECT_NEAR(route.SpeedAt(c.at), c.speed, 1e-5f) << c.at;
        EXPECT_NEAR(route.LaneAt(c.at), c.lane, 0.01f) << c.at;
    }
    // The lane moves the point sideways along the path's right vector (+X here).
    EXPECT_NEAR(route.PointAt(70).x, 2.0f, 1e-4f);
    // Braking ahead: 20 m before the slow stretch, at 3 m/s^2, sqrt(8^2 + 2*3*20) = 13.56.
    EXPECT_NEAR(route.PlannedSpeedAt(30, 3.0f), 13.565f, 0.01f);
    EXPECT_NEAR(route.PlannedSpeedAt(5, 3.0f), 15.0f, 1e-4f);
    // Sampled for the autopilot: every 30 m and the end, on the lane, with the speed from there.
    std::vector<glm::vec4> points = route.Sample(30.0f);
    ASSERT_EQ(points.size(), 8u);
    EXPECT_LT(glm::length(points[2] - glm::vec4(2, 0, 60, 8)), 1e-3f);
    EXPECT_LT(glm::length(points.back() - glm::vec4(-1, 0, 200, 8)), 1e-3f);
}

TEST(Route, BendsAreTakenNoFasterThanTheGripAllows) {
    TrackChain chain({{0, 0, 0}, 0, 10});
    chain.Add(RoadPiece::Straight(50));
    chain.Add(RoadPiece::Curve(-90, 20));   // sqrt(4 * 20) = 8.94 m/s
    chain.Add(RoadPiece::Curve(60, 100));   // sqrt(4 * 100) = 20: no slower than the 15 asked
    chain.Add(RoadPiece::Straight(20));
    chain.Add(RoadPiece::Jump(8, 12));      // a crest, not a bend
    chain.Add(RoadPiece::Straight(20));
    Route route(chain.road().path);
    route.SetSpeed(0, 15);
    route.SetSpeed(chain.PieceStart(4) + 30.0f, 5);  // a slow stretch asked for stays
    route.SetSpeed(40.3f, 3);                          // even one shorter than a step
    route.SetSpeed(41.1f, 15);
    route.LimitToBends(4.0f);
    EXPECT_NEAR(route.SpeedAt(25), 15.0f, 1e-4f);
    EXPECT_NEAR(route.SpeedAt(40.5f), 3.0f, 1e-4f);
    EXPECT_NEAR(route.SpeedAt(41.5f), 15.0f, 1e-4f);
    EXPECT_NEAR(route.SpeedAt(0.5f * (chain.PieceStart(1) + chain.PieceStart(2))), 8.94f, 0.1f);
    EXPECT_NEAR(route.SpeedAt(0.5f * (chain.PieceStart(2) + chain.PieceStart(3))), 15.0f, 1e-4f);
    EXPECT_NEAR(route.SpeedAt(chain.PieceStart(4) + 8.5f), 15.0f, 1e-4f);
    EXPECT_NEAR(route.SpeedAt(chain.PieceStart(5) + 15.0f), 5.0f, 1e-4f);
}

TEST(RouteFollower, MovesAtTheRouteSpeedAndHandlesItsEnds) {
    auto route = std::make_shared<Route>(StraightAlongZ(30));
    route->SetSpeed(0, 4);
    route->SetSpeed(20, 2);
    struct Case { RouteFollower::AtEnd atEnd; float seconds; float distance; int direction; bool finished; };
    std::vector<Case> cases = {
        {RouteFollower::AtEnd::Stop, 4.0f, 16.0f, 1, false},
        {RouteFollower::AtEnd::Stop, 5.5f, 21.0f, 1, false},   // 20 m at 4 m/s, then 2 m/s
        {RouteFollower::AtEnd::Stop, 60.0f, 30.0f, 1, true},
        {RouteFollower::AtEnd::Reverse, 12.0f, 26.0f, -1, false},  // 20 m in 5 s, 10 in 5 to the end, back 4
        {RouteFollower::AtEnd::Loop, 11.0f, 4.0f, 1, false},
    };
    const float dt = 1.0f / 50.0f;
    for (const Case& c : cases) {
        RouteFollower f(route, c.atEnd);
        for (int i = 0; i < static_cast<int>(c.seconds / dt + 0.5f); ++i) f.Advance(dt);
        EXPECT_NEAR(f.distance(), c.distance, 0.1f) << static_cast<int>(c.atEnd) << " " << c.seconds;
        EXPECT_EQ(f.direction(), c.direction);
        EXPECT_EQ(f.finished(), c.finished);
        EXPECT_NEAR(f.position().z, f.distance(), 1e-3f);
    }
}

TEST(RouteFollower, TracksADrivingBusAndAimsAheadOfIt) {
    TrackChain chain({{0, 10, 0}, 0, 10});
    chain.Add(RoadPiece::Straight(40));
    chain.Add(RoadPiece::Curve(180, 20));
    chain.Add(RoadPiece::Straight(40));  // back alongside the first straight, 40 m to its right
    auto route = std::make_shared<Route>(chain.road().path);
    route->SetSpeed(0, 12);
    RouteFollower f(route);
    // A bus a little off the line is placed where it is along the route.
    f.Track({1.5f, 10.5f, 12.0f});
    EXPECT_NEAR(f.distance(), 12.0f, 0.01f);
    glm::vec3 aim = f.LookAhead(10.0f);
    EXPECT_NEAR(aim.z, 22.0f, 0.01f);
    EXPECT_NEAR(aim.x, 0.0f, 0.01f);
    // Driving on, it is found again near where it was: round the bend onto the way back.
    const Spline& path = chain.road().path;
    for (float s = 14.0f; s < path.length(); s += 2.0f) {
        f.Track(path.PositionAt(s) + glm::vec3(0, 0.5f, 0));
        ASSERT_NEAR(f.distance(), s, 0.01f);
    }
    f.Track(path.end() + glm::vec3(0, 0.5f, 0));
    EXPECT_TRUE(f.finished());
    // Look-ahead stops at the end of a route that stops.
    EXPECT_LT(glm::length(f.LookAhead(30.0f) - path.end()), 1e-3f);
    // A respawn far back along the route is found even outside the search window.
    f.Track({0.0f, 10.5f, 5.0f});
    EXPECT_NEAR(f.distance(), 5.0f, 0.01f);
    EXPECT_FALSE(f.finished());
}

}  // namespace
}  // namespace sky
