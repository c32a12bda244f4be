// How a short tap of a steering key moves each of the three buses: at 50 km/h on a straight road
// 10 m wide, the left key is pressed for 0.35 s, and 3 s later the bus's sideways offset and
// heading change are printed, with whether it is still on the road. A held key (2 s) shows that
// the bus still turns hard when asked. The real bus prefabs drive; nothing is drawn.
//   bench_steering [tap-seconds]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/GameSession.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/platform/Log.h"
#include "engine/scene/SceneLoader.h"
#include "engine/ui/Input.h"
#include "vehicle/VehicleController.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr float kRoadWidth = 10.0f;
constexpr float kBusHalfWidth = 1.3f;
constexpr float kSpeed = 50.0f;

struct Result {
    float offset = 0.0f;   // metres to the side after the tap and 3 s
    float heading = 0.0f;  // degrees turned
    bool ok = false;
};

std::string RoadScene(int bus) {
    std::string objects;
    for (int i = 0; i < 40; ++i) {
        char tile[256];
        std::snprintf(tile, sizeof tile,
                      R"({"name": "Road%d", "position": [0, -0.5, %d], "components": [{"type": "BoxCollider", "size": [%g, 1, 20]}]},)",
                      i, i * 20 - 40, kRoadWidth);
        objects += tile;
    }
    return "{\"objects\": [" + objects + "{\"prefab\": \"prefabs/Bus" + std::to_string(bus) +
           "\", \"name\": \"Bus\", \"position\": [0, 0.5, 0]}]}";
}

float Heading(const sky::VehicleController& vc) {
    glm::vec3 f = vc.transform().forward();
    return std::atan2(f.x, f.z) * 57.29578f;
}

// Holds the bus at the test speed with the throttle alone, as a player would.
void Cruise(sky::VehicleController& vc) {
    sky::VehicleInput in;
    in.throttle = vc.speedKmh() < kSpeed ? 0.6f : 0.0f;
    vc.SetInput(in);
}

bool Drive(int bus, double press, double after, Result* out) {
    sky::SessionOptions options;
    options.fixedDt = kFrame;
    sky::GameSession session(options);
    if (!session.ok()) return false;
    sky::Engine& e = session.engine();
    std::string error;
    sky::SceneLoader loader(e);
    auto roots = loader.LoadSceneText(RoadScene(bus), "steering road", &error);
    if (!roots) {
        std::fprintf(stderr, "bench_steering: %s\n", error.c_str());
        return false;
    }
    for (auto& r : *roots) e.Adopt(std::move(r));
    auto* vc = e.FindObjectOfType<sky::VehicleController>();
    if (!vc) return false;
    vc->readDevices = true;
    auto run = [&](double seconds) {
        for (double t = 0; t < seconds; t += kFrame) {
            Cruise(*vc);
            e.Frame(kFrame);
        }
    };
    run(1.0);
    vc->SetSpeed(kSpeed);
    run(1.0);
    float x0 = vc->transform().position().x, h0 = Heading(*vc);
    e.input().KeyDown("Left");
    run(press);
    e.input().KeyUp("Left");
    run(after);
    out->offset = vc->transform().position().x - x0;
    out->heading = Heading(*vc) - h0;
    out->ok = std::abs(vc->transform().position().x) + kBusHalfWidth < kRoadWidth / 2 &&
              vc->transform().position().y > -1.0f;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    double tap = argc > 1 ? std::atof(argv[1]) : 0.35;
    sky::SetLogQuiet(true);
    bool allOn = true;
    std::printf("bus  tap %.2f s at %.0f km/h: offset after 3 s, heading  | held 2 s: heading\n", tap, kSpeed);
    for (int bus = 1; bus <= 3; ++bus) {
        Result tapped, held;
        if (!Drive(bus, tap, 3.0, &tapped) || !Drive(bus, 2.0, 0.0, &held)) {
            std::fprintf(stderr, "bench_steering: bus %d did not drive\n", bus);
            return 1;
        }
        allOn = allOn && tapped.ok;
        std::printf("%d    %6.2f m  %6.1f deg  %s | %6.1f deg\n", bus, -tapped.offset, -tapped.heading,
                    tapped.ok ? "on the road" : "OFF THE ROAD", -held.heading);
    }
    return allOn ? 0 : 1;
}
