#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameplayFixture.h"
#include "engine/physics/BoxCollider.h"
#include "vehicle/VehicleInput.h"

namespace sky::gameplaytest {
namespace {

// A bus put on any start or respawn marker and left alone stays there: nobody has to touch the
// pedals to keep a freshly placed (or paid-for) bus from rolling off into a hazard.
class MarkersHoldTheBus : public GameplayTest, public ::testing::WithParamInterface<int> {};

float Flat(glm::vec3 a, glm::vec3 b) { return glm::length(glm::vec2(a.x - b.x, a.z - b.z)); }

TEST_P(MarkersHoldTheBus, EveryBusStaysOnEveryMarkerForTenSeconds) {
    const int levelNo = GetParam();
    for (int bus = 0; bus < 3; ++bus) {
        gm->IsGameEnded = false;  // as the replay button leaves it
        Open(levelNo, bus);
        std::vector<GameObject*> markers{levels().LevelStartPositions.at(static_cast<size_t>(levelNo - 1)).get()};
        for (auto& r : LevelChild("Respawns").children()) markers.push_back(r.get());
        for (GameObject* marker : markers) {
            SCOPED_TRACE("bus " + std::to_string(bus + 1) + " on " + marker->name);
            const glm::vec3 at = marker->transform().position();
            if (marker != markers.front()) {
                // The free respawn button's way onto a marker.
                player().RespawnPoint = marker;
                ui().OnRespawnButtonClick();
            }
            const double start = engine().time().time();
            while (engine().time().time() - start < 10.0) session->Frames(1);
            const glm::vec3 now = player().transform().position();
            EXPECT_FALSE(gm->IsGameEnded) << "failed at " << now.x << ", " << now.y << ", " << now.z;
            EXPECT_LT(Flat(now, at), 0.5f) << "came to " << now.x << ", " << now.y << ", " << now.z
                                           << " from " << at.x << ", " << at.y << ", " << at.z;
            EXPECT_NEAR(now.y, at.y, 1.5f);
        }
    }
}

// Backing away from the start is the first thing many players try: the road goes on behind the
// bus for a bus length and a half before the drop.
TEST_P(MarkersHoldTheBus, ReversingFromTheStartKeepsTheBusOnTheRoadForABusLengthAndAHalf) {
    for (int bus = 0; bus < 3; ++bus) {
        SCOPED_TRACE("bus " + std::to_string(bus + 1));
        gm->IsGameEnded = false;
        Open(GetParam(), bus);
        const glm::vec3 start = player().transform().position();
        const float length = player().gameObject().GetComponent<BoxCollider>()->size.z;
        VehicleInput back;
        back.brake = 1.0f;
        player().controller()->SetInput(back);
        const double t0 = engine().time().time();
        while (!gm->IsGameEnded && Flat(player().transform().position(), start) < 1.5f * length &&
               engine().time().time() - t0 < 20.0)
            session->Frames(1);
        const glm::vec3 now = player().transform().position();
        EXPECT_FALSE(gm->IsGameEnded) << "fell at " << now.x << ", " << now.y << ", " << now.z;
        EXPECT_GE(Flat(now, start), 1.5f * length);
        EXPECT_NEAR(now.y, start.y, 1.5f);
    }
}

// Dropped onto its marker, a bus lands hard enough to be knocked a few tenths of a metre per
// second along the road; it must stand where it came down, whichever way the marker faces.
TEST_F(GameplayTest, ARespawnedBusStandsWhereItLandsOnEveryHeading) {
    struct Case {
        int level, bus;
        const char* marker;  // facing
    };
    for (const Case c : {Case{4, 1, "Respawn01"},    // along the track's start
                         Case{1, 0, "Respawn02"},    // 45 degrees
                         Case{17, 1, "Respawn02"},   // 90
                         Case{20, 2, "Respawn04"},   // -90
                         Case{9, 0, "Respawn02"},    // 180
                         Case{19, 2, "Respawn04"}}) {  // -120
        SCOPED_TRACE("level " + std::to_string(c.level) + " bus " + std::to_string(c.bus + 1) + " " + c.marker);
        gm->IsGameEnded = false;
        Open(c.level, c.bus);
        GameObject* marker = LevelChild("Respawns").Find(c.marker);
        ASSERT_NE(marker, nullptr);
        player().RespawnPoint = marker;
        ui().OnRespawnButtonClick();
        auto runFor = [&](double s) {
            const double t0 = engine().time().time();
            while (engine().time().time() - t0 < s) session->Frames(1);
        };
        runFor(1.5);  // down and settled on its springs
        const glm::vec3 landed = player().transform().position();
        EXPECT_LT(Flat(landed, marker->transform().position()), 0.1f) << "knocked away by the landing";
        runFor(3.0);
        const glm::vec3 now = player().transform().position();
        EXPECT_LT(Flat(now, landed), 0.03f) << "crept from " << landed.x << ", " << landed.z << " to " << now.x << ", "
                                            << now.z;
        EXPECT_FALSE(gm->IsGameEnded);
    }
}

INSTANTIATE_TEST_SUITE_P(Tracks, MarkersHoldTheBus, ::testing::Range(1, 21),
                         [](const ::testing::TestParamInfo<int>& info) {
                             char name[16];
                             std::snprintf(name, sizeof name, "Level%02d", info.param);
                             return std::string(name);
                         });

}  // namespace
}  // namespace sky::gameplaytest
