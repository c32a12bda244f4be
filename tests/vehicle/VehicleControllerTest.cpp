/*
 * Builds buses on a flat track inside an engine stepped in fixed frames, and checks how they
 * drive, steer, sound, light up and leave traces. A base fixture lays the track and supplies the
 * bus factory and the frame-stepping helpers; two derived fixtures add a sound or an effects
 * component to a bus of their own. A test sets an input, steps the engine and then reads the
 * result from the bus, its components or its child objects, so many phases start from the motion
 * the phase before left behind. Speed and distance limits are ranges, while values copied from one
 * object to another are compared almost exactly. One test needs no drive at all: it feeds wheel
 * lists through the component registry and resolves the object paths by hand.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <array>
#include <string>
#include <vector>

#include "engine/audio/Source.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/RigidBody.h"
#include "engine/ui/Input.h"
#include "vehicle/CockpitGauges.h"
#include "vehicle/ControlStyle.h"
#include "vehicle/RegisterVehicle.h"
#include "vehicle/VehicleController.h"
#include "vehicle/VehicleLamps.h"
#include "vehicle/VehicleEffects.h"
#include "vehicle/VehicleSounds.h"
#include "vehicle/SuspensionBody.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleEmitter.h"
#include "engine/render/RainEmitter.h"
#include "engine/render/SkidMarks.h"
#include "engine/platform/Screen.h"

namespace sky {
namespace {

// One simulated frame lasts 20 ms. Run(kFrame) therefore advances exactly one frame.
constexpr double kFrame = 1.0 / 50.0;

// Driving set-ups of the three buses, weakest first (the scene carries the same numbers).
struct BusSetup {
    // MakeBus copies these four values onto the rigid body and the controller; the rest of the bus
    // is the same for each set-up.
    float mass;
    float torque;
    float maxSpeed;
    std::vector<float> gears;
};
// Torque per kilogram is about 0.12 here and about 0.24 for kBus3, so the two set-ups differ
// clearly in acceleration as well as in top speed.
const BusSetup kBus1{11000.0f, 1300.0f, 90.0f, {5.0f, 3.2f, 2.1f, 1.4f, 1.0f}};
const BusSetup kBus3{9500.0f, 2300.0f, 120.0f, {4.6f, 3.0f, 2.0f, 1.35f, 0.95f}};

class VehicleTest : public ::testing::Test {
protected:
    // GoogleTest constructs a new fixture for each test, so objects, physics state and held keys
    // in this engine do not carry over between tests.
    Engine engine{EngineOptions{}};

    void SetUp() override {
        // Flat track in 20 m tiles: one huge box makes the wheel rays miss.
        for (int x = -4; x <= 4; ++x)
            for (int z = -3; z < 30; ++z) {
                // Tile centres are 20 m apart and the tiles 20 m wide, so their edges meet without
                // gaps. The track spans x from -90 to 90 and z from -70 to 590, with its top at y
                // = 0 (centre -0.5 plus half the height of 1). Most of the length lies ahead
                // because buses start at the origin facing +Z.
                GameObject* tile = engine.CreateObject("Tile");
                tile->transform().localPosition = {20.0f * static_cast<float>(x), -0.5f, 20.0f * static_cast<float>(z)};
                tile->AddComponent<BoxCollider>()->size = {20.0f, 1.0f, 20.0f};
            }
    }

    // Spawns a bus 0.3 m above the road, so a test has to run some frames before it has settled.
    // The returned pointer belongs to the engine's object and is dead once that object is
    // destroyed. Repeated calls use the same spot, so a test that needs a second bus destroys the
    // first beforehand.
    VehicleController* MakeBus(const BusSetup& s = kBus1) {
        GameObject* bus = engine.CreateObject("Bus");
        bus->transform().localPosition = {0.0f, 0.3f, 0.0f};
        // The collider sits on a child, which lets the suspension test move the body apart from
        // the bus. The box's underside is 2.1 - 1.5 = 0.6 m above the bus's origin, while the
        // wheels reach down to 0.5 - 0.5 = 0, so the tyres meet a flat road well before the hull
        // does.
        GameObject* hull = engine.CreateObject("Body", bus);
        auto* box = hull->AddComponent<BoxCollider>();
        box->center = {0.0f, 2.1f, 0.0f};
        box->size = {2.5f, 3.0f, 12.0f};
        auto* rb = bus->AddComponent<RigidBody>();
        rb->mass = s.mass;
        rb->SetCenterOfMass({0.0f, 1.0f, 0.0f});
        auto* vc = bus->AddComponent<VehicleController>();
        vc->maxMotorTorque = s.torque;
        vc->maxSpeed = s.maxSpeed;
        vc->gearRatios = s.gears;
        vc->semiAutomaticGear = true;
        vc->readDevices = true;
        // The front axle comes first, then the rear, each from -X to +X. The sign of z decides the
        // roles: front wheels steer, rear wheels drive and take the handbrake. Both wheels of an
        // axle share one name, so Find by that name gives one of the pair.
        for (float z : {4.5f, -4.0f})
            for (float x : {-1.1f, 1.1f}) {
                GameObject* visual = engine.CreateObject(z > 0 ? "FrontWheel" : "RearWheel", bus);
                visual->transform().localPosition = {x, 0.5f, z};
                VehicleWheel w;
                w.visual = Ref<GameObject>(visual);
                w.radius = 0.5f;
                w.steer = z > 0;
                w.drive = z < 0;
                w.handbrake = z < 0;
                vc->wheels.push_back(w);
            }
        return vc;
    }

    void Run(double seconds) {
        // Adding 0.5 rounds to the nearest frame count; plain truncation would lose a frame
        // whenever the quotient lands just below a whole number. For example, 0.3 s gives 15
        // frames.
        int frames = static_cast<int>(seconds / kFrame + 0.5);
        for (int i = 0; i < frames; ++i) engine.Frame(kFrame);
    }
    // Runs until `done` holds or the time is up; returns the seconds it took (or -1).
    template <class F>
    double RunUntil(double seconds, F done) {
        // The frame runs before the check, so a condition that already holds still costs one
        // frame. Success thus returns at least 0.02, which keeps it apart from the -1 of a timeout
        // and lets callers test for a result above 0.
        for (double t = 0; t < seconds; t += kFrame) {
            engine.Frame(kFrame);
            if (done()) return t + kFrame;
        }
        return -1.0;
    }
    static glm::vec3 Pos(VehicleController* vc) { return vc->transform().position(); }
};

TEST_F(VehicleTest, SitsStillOnItsSuspension) {
    VehicleController* bus = MakeBus();
    // The bus drops from its spawn height and bounces, so it gets 3 s to come to rest before its
    // movement is measured.
    Run(3.0);
    for (int i = 0; i < bus->wheelCount(); ++i) EXPECT_TRUE(bus->WheelOnGround(i)) << "wheel " << i;
    // The limits start reversed, so the first frame sets both. The loop then covers 250 frames, or
    // 5 s, and hi - lo is the full bounce over that time, which a comparison of start and end
    // heights alone would not reveal.
    float lo = 1e9f, hi = -1e9f;
    glm::vec3 start = Pos(bus);
    for (int i = 0; i < 250; ++i) {
        engine.Frame(kFrame);
        lo = std::min(lo, Pos(bus).y);
        hi = std::max(hi, Pos(bus).y);
    }
    EXPECT_LT(hi - lo, 0.05f);
    EXPECT_LT(glm::length(Pos(bus) - start), 0.05f);  // no creeping either
    // The dot product is the cosine of the tilt, so a tolerance of 0.001 allows a lean of about
    // 2.5 degrees.
    EXPECT_NEAR(glm::dot(bus->transform().up(), glm::vec3(0, 1, 0)), 1.0f, 1e-3f);
    // Hangs on its springs, body clear of the road.
    EXPECT_GT(Pos(bus).y, -0.4f);
    EXPECT_LT(Pos(bus).y, 0.1f);
}

TEST_F(VehicleTest, AcceleratesBrakesToAStopAndReverses) {
    VehicleController* bus = MakeBus();
    Run(1.0);
    // An input stays in force until the next SetInput, so one call covers all the frames that
    // follow. Fields left out of the braces take their defaults.
    bus->SetInput({.throttle = 1.0f});
    Run(6.0);
    EXPECT_GT(bus->speedKmh(), 30.0f);
    EXPECT_GT(Pos(bus).z, 20.0f);
    EXPECT_NEAR(Pos(bus).x, 0.0f, 0.5f);  // straight ahead
    EXPECT_GT(bus->gear(), 1);            // the semi-automatic box shifted up
    EXPECT_GT(bus->rpm(), bus->idleRpm);

    bus->SetInput({.brake = 1.0f});
    // The absolute value matters because the speed is signed: negative means driving backwards.
    double took = RunUntil(10.0, [&] { return std::abs(bus->speedKmh()) < 1.0f; });
    ASSERT_GT(took, 0.0) << "never stopped";
    EXPECT_LT(took, 6.0);

    // Keeping the brake held at a standstill selects reverse and backs up.
    float z = Pos(bus).z;
    // The brake input from above is still in force here. The time has to cover the change into
    // reverse as well as the 2 m of backing up.
    Run(4.0);
    EXPECT_EQ(bus->gear(), -1);
    EXPECT_LT(bus->speedKmh(), -3.0f);
    EXPECT_LT(Pos(bus).z, z - 2.0f);

    // Throttle while reversing brakes, then drives forward again.
    bus->SetInput({.throttle = 1.0f});
    // This is long enough for both halves of the manoeuvre: the throttle first has to cancel the
    // backward speed before the box can return to a forward gear.
    Run(5.0);
    EXPECT_GE(bus->gear(), 1);
    EXPECT_GT(bus->speedKmh(), 5.0f);
}

TEST_F(VehicleTest, SteersTowardsTheInputSide) {
    // One set of checks serves both directions: multiplying by steer flips the sign for a left
    // turn. With steer = -1 a forward x of -0.5 becomes 0.5 and passes the 0.2 limit, while a turn
    // to the wrong side comes out negative and fails.
    for (float steer : {-1.0f, 1.0f}) {
        SCOPED_TRACE(steer);
        VehicleController* bus = MakeBus();
        Run(1.0);
        bus->SetInput({.throttle = 0.6f, .steer = steer});
        Run(4.0);
        glm::vec3 fwd = bus->transform().forward();
        EXPECT_GT(fwd.x * steer, 0.2f);        // turned right for +1, left for -1
        EXPECT_GT(Pos(bus).x * steer, 1.0f);
        EXPECT_GT(bus->steerAngle() * steer, 5.0f);
        // The front wheel models point the same way, the rear ones along the bus.
        GameObject* front = bus->gameObject().Find("FrontWheel");
        GameObject* rear = bus->gameObject().Find("RearWheel");
        // Undoing the bus's rotation leaves the wheel's direction relative to the bus. Without it
        // the turned bus itself would show up in x, and the rear wheel could not be expected to
        // read 0.
        glm::vec3 frontFwd = glm::inverse(bus->transform().rotation()) * front->transform().forward();
        glm::vec3 rearFwd = glm::inverse(bus->transform().rotation()) * rear->transform().forward();
        EXPECT_GT(frontFwd.x * steer, 0.05f);
        EXPECT_NEAR(rearFwd.x, 0.0f, 1e-3f);
        // The next pass spawns at the same starting point, so the old bus is removed and one frame
        // is run before another is made.
        engine.Destroy(&bus->gameObject());
        Run(kFrame);
    }
}

// The wheel models roll by the distance driven over their radius, forwards the top of the wheel
// turning towards the front, and back again in reverse.
TEST_F(VehicleTest, WheelModelsRollWithTheDistanceDriven) {
    VehicleController* bus = MakeBus();
    Run(1.0);
    GameObject* rear = bus->gameObject().Find("RearWheel");
    auto spokeAngle = [&] {
        // The angle is measured in the bus's own frame, so that pitching on the springs is not
        // counted as rolling.
        glm::vec3 up = glm::inverse(bus->transform().rotation()) * rear->transform().up();
        return std::atan2(up.z, up.y);  // grows as the top of the wheel turns towards +Z
    };
    for (float pedal : {1.0f, -1.0f}) {
        SCOPED_TRACE(pedal);
        bus->SetInput(pedal > 0 ? VehicleInput{.throttle = 1.0f} : VehicleInput{.brake = 1.0f});
        // The reverse pass starts from a standstill with the brake held. Waiting until the bus is
        // really backing up keeps the change of gear out of the measured stretch.
        if (pedal < 0) RunUntil(20.0, [&] { return bus->speedKmh() < -3.0f; });
        float turned = 0.0f, last = spokeAngle();
        float z0 = Pos(bus).z;
        for (int i = 0; i < 150; ++i) {
            engine.Frame(kFrame);
            float a = spokeAngle();
            float d = a - last;
            // atan2 jumps by a full turn at half a turn, and remainder folds the step back into
            // the range from -pi to pi. Going from 3.1 to -3.1 gives -6.2, which becomes about
            // +0.08. This holds as long as a wheel turns less than half a turn per frame, which at
            // a radius of 0.5 m means about 78 m/s.
            d = std::remainder(d, 2.0f * 3.14159265f);
            turned += d;
            last = a;
        }
        float travelled = Pos(bus).z - z0;
        ASSERT_GT(std::abs(travelled), 3.0f);
        // Angle in radians is distance over radius: 10 m on a 0.5 m wheel is 20 radians, with 2
        // allowed either way for slip. The signs have to agree as well, since both values turn
        // negative in reverse.
        EXPECT_NEAR(turned, travelled / 0.5f, std::abs(travelled / 0.5f) * 0.1f);
        bus->SetInput({.brake = 1.0f});
        RunUntil(10.0, [&] { return std::abs(bus->speedKmh()) < 0.5f; });
        // The pedal is released at the standstill, because a brake that stays held there selects
        // reverse.
        bus->SetInput({});
        Run(0.5);
    }
}

// The model's body rides the springs: level at rest, the nose dips under hard braking, it sinks
// on a landing and hangs out on its springs in the air.
TEST_F(VehicleTest, BodyRidesTheSuspension) {
    VehicleController* bus = MakeBus();
    GameObject* body = bus->gameObject().Find("Body");
    auto* ride = bus->gameObject().AddComponent<SuspensionBody>();
    ride->body = Ref<GameObject>(body);
    // Taken before the first frame, while the suspension has not yet moved the body; the offset
    // check further down builds on it.
    const glm::vec3 rest = body->transform().localPosition;
    Run(3.0);
    EXPECT_NEAR(ride->offset(), 0.0f, 0.02f);
    EXPECT_NEAR(ride->pitch(), 0.0f, 0.3f);
    EXPECT_NEAR(ride->roll(), 0.0f, 0.3f);

    bus->SetInput({.throttle = 1.0f});
    Run(6.0);
    bus->SetInput({.brake = 1.0f});
    // The dive is a passing peak, so the largest pitch over 40 frames (0.8 s) is kept rather than
    // the value at the end. Positive pitch means nose down.
    float dive = 0.0f;
    for (int i = 0; i < 40; ++i) {
        engine.Frame(kFrame);
        dive = std::max(dive, ride->pitch());
    }
    EXPECT_GT(dive, 0.4f);
    // The body object itself is turned nose down: its front end sits lower than its back.
    glm::vec3 nose = body->transform().TransformPoint({0, 0, 5}) - bus->transform().TransformPoint({0, 0, 5});
    // Both points are the same local spot, 5 m ahead, once in the body's frame and once in the
    // bus's, so their difference is what the suspension adds. Projecting it onto the bus's own up
    // direction keeps the tilt of the bus out of the result.
    EXPECT_LT(glm::dot(nose, bus->transform().up()), 0.0f);
    RunUntil(10.0, [&] { return std::abs(bus->speedKmh()) < 0.5f; });
    bus->SetInput({});
    Run(2.0);

    // Lifted and dropped: springs hanging out in the air, pressed in on landing.
    bus->gameObject().GetComponent<RigidBody>()->Teleport(Pos(bus) + glm::vec3(0, 1.5f, 0), bus->transform().rotation());
    engine.Frame(kFrame);
    engine.Frame(kFrame);
    // After two frames, 40 ms, the bus is still falling. A positive offset lifts the body relative
    // to the bus, as the springs extend; compression makes it negative.
    EXPECT_GT(ride->offset(), 0.1f);
    EXPECT_NEAR(body->transform().localPosition.y, rest.y + ride->offset(), 1e-5f);
    // Starting from 0 means that only compression can lower this value, so the extension during
    // the fall does not count.
    float lowest = 0.0f;
    for (int i = 0; i < 100; ++i) {
        engine.Frame(kFrame);
        lowest = std::min(lowest, ride->offset());
    }
    EXPECT_LT(lowest, -0.05f);
    Run(4.0);
    EXPECT_NEAR(ride->offset(), 0.0f, 0.02f);
}

TEST_F(VehicleTest, SteeringNarrowsWithSpeed) {
    // The stronger set-up is used because the test needs more than 80 km/h, close to the 90 that
    // kBus1 is given as its maximum.
    VehicleController* bus = MakeBus(kBus3);
    Run(1.0);
    bus->SetInput({.throttle = 1.0f});
    RunUntil(20.0, [&] { return bus->speedKmh() > 80.0f; });
    bus->SetInput({.throttle = 1.0f, .steer = 1.0f});
    Run(1.0);
    // Full steering input has been held for a second, so an angle below half of maxSteerAngle
    // comes from the speed and not from a weak input. The lower bound makes sure the bus still
    // steers at all.
    EXPECT_LT(bus->steerAngle(), bus->maxSteerAngle * 0.5f);
    EXPECT_GT(bus->steerAngle(), 0.0f);
}

// A key is all or nothing: its steer builds up over time, slower at speed, so a short tap nudges
// the bus and a held key still turns it hard; letting go brings the wheels back quickly.
TEST_F(VehicleTest, KeySteeringBuildsUpWithTimeAndSpeed) {
    struct Case {
        const char* how;
        float kmh;
        // Seconds the key stays down. A tap of 0.35 s is released within the 2 s loop, while the
        // 2.0 s press lasts for all of it.
        double press;
        float minTurn, maxTurn;  // degrees of heading, 2 s after the key went down
        float maxPeak;           // share of the speed's full lock the wheels reach
    };
    const Case cases[] = {
        {"tap at 50 km/h", 50.0f, 0.35, 0.3f, 5.0f, 0.5f},
        {"held at 50 km/h", 50.0f, 2.0, 25.0f, 90.0f, 1.01f},
        {"tap at 15 km/h", 15.0f, 0.35, 1.0f, 12.0f, 1.01f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        VehicleController* bus = MakeBus();
        Run(1.0);
        bus->SetSpeed(c.kmh);
        auto heading = [&] {
            glm::vec3 f = bus->transform().forward();
            // The heading is 0 along +Z and grows to the right; the factor turns radians into
            // degrees. A left turn lowers it, which is why the turn is computed below as before
            // minus after. The largest turn allowed is 90 degrees, well clear of the jump at 180.
            return std::atan2(f.x, f.z) * 57.29578f;
        };
        float before = heading();
        engine.input().KeyDown("Left");
        float peak = 0.0f;
        for (double t = 0; t < 2.0; t += kFrame) {
            // KeyUp repeats on each frame after the press time, which changes nothing once the key
            // is up. A 0.35 s tap covers 18 frames, those from t = 0 to t = 0.34.
            if (t >= c.press) engine.input().KeyUp("Left");
            // Hold the speed as a driver on the throttle would.
            bus->SetInput({.throttle = bus->speedKmh() < c.kmh ? 0.6f : 0.0f});
            engine.Frame(kFrame);
            // Steering left gives negative angles, so the sign is flipped to track how far the
            // wheels went over.
            peak = std::max(peak, -bus->steerAngle());
        }
        // This release is for the held case: its press time equals the length of the loop, so the
        // check inside never fires.
        engine.input().KeyUp("Left");
        float turned = before - heading();
        EXPECT_GT(turned, c.minTurn);
        EXPECT_LT(turned, c.maxTurn);
        // The limit is a share of maxSteerAngle: the tap at 50 km/h has to stay under half of it,
        // while 1.01 allows the full angle plus one percent of slack.
        EXPECT_LT(peak, bus->maxSteerAngle * c.maxPeak);
        Run(0.6);
        EXPECT_NEAR(bus->steerAngle(), 0.0f, 0.5f);  // let go: back to the centre
        engine.Destroy(&bus->gameObject());
        Run(kFrame);
    }
}

// The rear lamps tell the traffic behind what the driver does: brake lamps while braking (in
// reverse the throttle brakes), reversing lamps in reverse.
TEST_F(VehicleTest, RearLampsFollowTheBrakesAndTheReverseGear) {
    VehicleController* bus = MakeBus();
    // Hangs a lamp model on the bus and returns its renderer, so the test can compare the glow on
    // the model itself and not just the component's flags.
    auto lamp = [&](const char* name) {
        GameObject* g = engine.CreateObject(name, &bus->gameObject());
        return g->AddComponent<MeshRenderer>();
    };
    MeshRenderer* tail = lamp("TailLamp");
    MeshRenderer* back = lamp("ReverseLamp");
    auto* lamps = bus->gameObject().AddComponent<VehicleLamps>();
    lamps->brakeLamps = {Ref<GameObject>(&tail->gameObject())};
    lamps->reverseLamps = {Ref<GameObject>(&back->gameObject())};
    Run(1.0);
    struct Step {
        const char* what;
        VehicleInput in;
        double seconds;
        bool brakeLit, reverseLit;
    };
    // The steps run in order on one bus, and each relies on the motion the previous one leaves.
    // Backing up gets 6 s because the bus must first stop and change gear; the throttle step after
    // it lasts only 0.2 s, so that the bus is still in reverse when it is checked.
    const Step steps[] = {
        {"driving on", {.throttle = 1.0f}, 3.0, false, false},
        {"braking", {.brake = 1.0f}, 0.3, true, false},
        {"hand brake", {.handbrake = true}, 0.3, true, false},
        {"backing up on the brake pedal", {.brake = 1.0f}, 6.0, false, true},
        {"braking in reverse with the throttle", {.throttle = 1.0f}, 0.2, true, true},
        {"rolling", {}, 0.2, false, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        bus->SetInput(s.in);
        Run(s.seconds);
        EXPECT_EQ(lamps->brakeLit(), s.brakeLit);
        EXPECT_EQ(lamps->reverseLit(), s.reverseLit);
        EXPECT_EQ(tail->emissive, s.brakeLit ? lamps->brakeOn : lamps->brakeOff);
        EXPECT_EQ(back->emissive, s.reverseLit ? lamps->reverseOn : lamps->reverseOff);
    }
}

// The cockpit's dials sit on a tilted panel; each needle and the wheel carry a mark at their tip
// (+Y at rest), seen here in the panel's own frame, where the driver looks along +Z.
TEST_F(VehicleTest, CockpitNeedlesAndWheelFollowTheBus) {
    VehicleController* bus = MakeBus();
    GameObject* panel = engine.CreateObject("Panel", &bus->gameObject());
    panel->transform().localPosition = {-0.5f, 1.9f, 5.0f};
    panel->transform().SetLocalEulerAngles({30.0f, 0.0f, 0.0f});
    // Each part is a pivot at the panel's origin with a child 0.1 above it. Turning the pivot
    // swings the child, so the tests can see the real rotation rather than the angle the component
    // reports.
    auto part = [&](const char* name) {
        GameObject* pivot = engine.CreateObject(name, panel);
        engine.CreateObject("Tip", pivot)->transform().localPosition = {0.0f, 0.1f, 0.0f};
        return pivot;
    };
    GameObject* speed = part("SpeedNeedle");
    GameObject* revs = part("RpmNeedle");
    GameObject* wheel = part("SteeringWheel");
    // Clockwise degrees from straight up, as the driver sees the tip.
    auto clock = [&](GameObject* pivot) {
        // Converting the world position into the panel's frame removes the bus's movement and the
        // 30 degree tilt. atan2 takes x first, so straight up is 0 and a tip pointing to +X reads
        // +90.
        glm::vec3 tip = panel->transform().InverseTransformPoint(pivot->Find("Tip")->transform().position());
        return glm::degrees(std::atan2(tip.x, tip.y));
    };
    auto* gauges = panel->AddComponent<CockpitGauges>();
    gauges->speedNeedle = speed;
    gauges->rpmNeedle = revs;
    gauges->steeringWheel = wheel;
    // The dial sweeps 240 degrees, starting 120 left of straight up. With a full scale of 60, a
    // speed of 30 km/h moves the needle by 120 degrees and leaves it pointing straight up.
    gauges->fullScaleSpeed = 60.0f;
    gauges->steeringRatio = 4.0f;  // within half a turn, so the mark's angle reads unambiguously

    Run(0.5);
    EXPECT_NEAR(gauges->speedNeedleAngle(), 0.0f, 1.0f);
    EXPECT_NEAR(clock(speed), -120.0f, 1.0f) << "at rest the needle lies on its stop, low on the left";
    EXPECT_NEAR(gauges->rpmNeedleAngle(), bus->rpm() / gauges->fullScaleRpm * 240.0f, 0.5f);
    EXPECT_GT(gauges->rpmNeedleAngle(), 10.0f) << "the idling engine lifts the rev needle";
    EXPECT_NEAR(clock(wheel), 0.0f, 0.5f);

    bus->SetInput({.throttle = 1.0f, .steer = 1.0f});
    Run(4.0);
    const float kmh = bus->speedKmh();
    // The needle checks below mean little for a bus that hardly moves, so the test ends here if it
    // has not picked up speed.
    ASSERT_GT(kmh, 15.0f);
    EXPECT_NEAR(gauges->speedNeedleAngle(), kmh / 60.0f * 240.0f, 2.0f);
    EXPECT_NEAR(clock(speed), gauges->speedNeedleAngle() - 120.0f, 1.0f);
    EXPECT_NEAR(clock(revs), gauges->rpmNeedleAngle() - 120.0f, 1.0f);
    EXPECT_NEAR(gauges->steeringWheelAngle(), bus->steerAngle() * gauges->steeringRatio, 0.5f);
    EXPECT_GT(clock(wheel), 20.0f) << "steering right turns the wheel's top to the right";

    bus->SetInput({.throttle = 1.0f, .steer = -1.0f});
    Run(3.0);
    EXPECT_LT(clock(wheel), -20.0f);
    // Shrinking the scale puts a moving bus past the end of the dial without having to drive
    // faster. Unclamped, a bus at 20 km/h would ask for 480 degrees.
    gauges->fullScaleSpeed = 10.0f;
    Run(0.1);
    EXPECT_FLOAT_EQ(gauges->speedNeedleAngle(), 240.0f) << "past full scale the needle stays pinned";
}

TEST_F(VehicleTest, SetSpeedZeroStopsTheBus) {
    VehicleController* bus = MakeBus();
    Run(1.0);
    bus->SetInput({.throttle = 1.0f, .steer = 0.5f});
    Run(5.0);
    ASSERT_GT(bus->speedKmh(), 20.0f);
    // The throttle is cleared first; otherwise the bus would pull away again during the second
    // that follows.
    bus->SetInput({});
    bus->SetSpeed(0.0f);
    auto* rb = bus->gameObject().GetComponent<RigidBody>();
    // Read without a frame in between, so SetSpeed has to act on the rigid body at once. The spin
    // is checked too, because the bus was turning when it was stopped.
    EXPECT_FLOAT_EQ(glm::length(rb->velocity()), 0.0f);
    EXPECT_FLOAT_EQ(glm::length(rb->angularVelocity()), 0.0f);
    Run(1.0);
    EXPECT_LT(std::abs(bus->speedKmh()), 1.0f);

    // 36 km/h is 10 m/s, and it is read back immediately, before drag or engine braking can change
    // it.
    bus->SetSpeed(36.0f);
    EXPECT_NEAR(bus->speedKmh(), 36.0f, 0.01f);
}

TEST_F(VehicleTest, NeutralGearAtAStandstill) {
    VehicleController* bus = MakeBus();
    bus->neutralGear = true;
    Run(1.0);
    // Gears are numbered -1 for reverse, 0 for neutral and from 1 upwards for driving forwards.
    EXPECT_EQ(bus->gear(), 0);
    EXPECT_NEAR(bus->rpm(), bus->idleRpm, 50.0f);
    bus->SetInput({.throttle = 1.0f});
    Run(2.0);
    EXPECT_GE(bus->gear(), 1);
    EXPECT_GT(bus->speedKmh(), 5.0f);
    bus->SetInput({});
    // Stopping the bus directly, with no brake input, leads back to neutral; holding the brake at
    // a standstill is what asks for reverse in the default set-up.
    bus->SetSpeed(0.0f);
    Run(0.5);
    EXPECT_EQ(bus->gear(), 0);
}

TEST_F(VehicleTest, KeyboardAndControllerDriveWhateverTheStyle) {
    SetControlStyle(ControlStyle::SteeringWheel);
    VehicleController* bus = MakeBus();
    Run(1.0);
    engine.input().KeyDown("W");
    engine.input().KeyDown("D");
    // Both keys stay down through these 3 s, so driving and steering are exercised together, with
    // no SetInput involved.
    Run(3.0);
    EXPECT_GT(bus->speedKmh(), 10.0f);
    EXPECT_GT(bus->steerAngle(), 5.0f);
    engine.input().KeyUp("W");
    engine.input().KeyUp("D");
    engine.input().KeyDown("Space");
    double took = RunUntil(8.0, [&] { return std::abs(bus->speedKmh()) < 1.0f; });
    EXPECT_GT(took, 0.0);
    // The handbrake is kept on well past the stop, because a held brake pedal would have put the
    // bus into reverse by then.
    Run(2.0);
    EXPECT_GE(bus->gear(), 0);  // the handbrake never backs the bus up
    engine.input().KeyUp("Space");

    engine.input().SetControllerAxis("RightTrigger", 1.0f);
    engine.input().SetControllerAxis("LeftX", -1.0f);
    Run(3.0);
    EXPECT_GT(bus->speedKmh(), 10.0f);
    EXPECT_LT(bus->steerAngle(), -5.0f);
    // The style is set through a free function and not through the engine, so a new fixture does
    // not reset it. Setting it here keeps the steering wheel style from reaching later tests.
    SetControlStyle(ControlStyle::TouchButtons);
}

TEST_F(VehicleTest, StrongestBusIsFasterAfterTenSeconds) {
    float speed[2];
    int i = 0;
    // The buses run one after the other from the same start with the same input, so only the
    // set-up differs. The final comparison wants a lead of more than 10 km/h, so a marginal
    // difference does not pass.
    for (const BusSetup* s : {&kBus1, &kBus3}) {
        VehicleController* bus = MakeBus(*s);
        Run(1.0);
        bus->SetInput({.throttle = 1.0f});
        Run(10.0);
        speed[i++] = bus->speedKmh();
        engine.Destroy(&bus->gameObject());
        Run(kFrame);
    }
    EXPECT_GT(speed[0], 30.0f);
    EXPECT_GT(speed[1], speed[0] + 10.0f);
}

TEST_F(VehicleTest, EngineSoundLivesUnderAllAudioSources) {
    VehicleController* bus = MakeBus();
    // Looked up before any frame has run: the sound objects must exist as soon as the controller
    // has been added. MakeBus does not create them itself.
    GameObject* audio = bus->gameObject().Find("All Audio Sources");
    ASSERT_NE(audio, nullptr);
    ASSERT_NE(bus->engineSoundObject(), nullptr);
    EXPECT_EQ(bus->engineSoundObject()->parent(), audio);
    Source* src = bus->engineSource();
    ASSERT_NE(src, nullptr);
    EXPECT_EQ(bus->engineSoundObject()->GetComponent<Source>(), src);
    ASSERT_TRUE(src->clip);
    EXPECT_EQ(src->clip->name, "engine");
    EXPECT_TRUE(src->loop());
    Run(1.0);
    EXPECT_TRUE(src->isPlaying());
    // Kept as a baseline after a second of idling, so the check compares a change in pitch and
    // does not depend on the absolute value.
    float idlePitch = src->pitch();
    bus->SetInput({.throttle = 1.0f});
    Run(2.0);
    EXPECT_GT(src->pitch(), idlePitch + 0.1f);
    EXPECT_FLOAT_EQ(src->pitch(), bus->enginePitch());
}

// The bus's sounds, with the voices read straight off their sources.
class VehicleSoundsTest : public VehicleTest {
protected:
    VehicleController* bus = nullptr;
    VehicleSounds* sounds = nullptr;
    // No frame is run here, so each test decides what happens in the first one; the landing test
    // uses this to lift the bus before it can touch the road.
    void SetUp() override {
        VehicleTest::SetUp();
        bus = MakeBus();
        sounds = bus->gameObject().AddComponent<VehicleSounds>();
    }
    // A source that plays at almost no volume counts as silent, as faded-out layers may keep
    // running. A null source is simply not heard.
    static bool Heard(Source* s) { return s && s->isPlaying() && s->volume() > 0.01f; }
};

TEST_F(VehicleSoundsTest, EveryVoiceLivesUnderAllAudioSources) {
    GameObject* audio = bus->gameObject().Find("All Audio Sources");
    for (Source* s : {sounds->lowLayer(), sounds->highLayer(), sounds->squeal(), sounds->wind(), sounds->events()}) {
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->gameObject().parent(), audio) << s->gameObject().name;
        ASSERT_TRUE(s->clip) << s->gameObject().name;
    }
}

TEST_F(VehicleSoundsTest, EngineLayersCrossFadeWithTheRevsAndGrowWithTheLoad) {
    Run(1.0);
    EXPECT_FLOAT_EQ(sounds->idleWeight(), 1.0f);
    EXPECT_TRUE(Heard(bus->engineSource()));
    EXPECT_FALSE(Heard(sounds->lowLayer()));
    EXPECT_FALSE(Heard(sounds->highLayer()));

    // Flat out the revs climb through each gear: the low layer comes in before the high one.
    bus->SetInput({.throttle = 1.0f});
    // -1 marks a layer that has not been heard yet, since 0 is a valid time. Only the first moment
    // is recorded, and the comparison below is strict, so both layers appearing in the same frame
    // would fail.
    double lowAt = -1, highAt = -1;
    for (double t = 0; t < 6.0; t += kFrame) {
        engine.Frame(kFrame);
        EXPECT_NEAR(sounds->idleWeight() + sounds->lowWeight() + sounds->highWeight(), 1.0f, 1e-4f);
        if (lowAt < 0 && Heard(sounds->lowLayer())) lowAt = t;
        if (highAt < 0 && Heard(sounds->highLayer())) highAt = t;
        // Stopping as soon as the high layer is heard leaves the revs high, which the pitch and
        // volume checks after the loop depend on.
        if (highAt >= 0) break;
    }
    ASSERT_GE(lowAt, 0.0) << "low layer never heard";
    ASSERT_GE(highAt, 0.0) << "high layer never heard";
    EXPECT_LT(lowAt, highAt);
    EXPECT_FLOAT_EQ(sounds->highLayer()->pitch(), bus->enginePitch());
    EXPECT_FLOAT_EQ(sounds->highLayer()->volume(), sounds->highWeight());  // full load
    // The bracket is the idle layer's share, as the three weights add up to 1. With a share of 0.2
    // the idle volume has to stay below 0.4.
    EXPECT_LT(bus->engineSource()->volume(), 0.5f * (1.0f - sounds->lowWeight() - sounds->highWeight()) + 0.3f);

    // Lifting off at the same revs leaves a hum of the roar.
    bus->SetInput({});
    Run(kFrame);
    // One frame after lifting off, the revs have barely fallen, so the weight is still usable. The
    // check also guards the division in the next line against a weight near zero.
    ASSERT_GT(sounds->highWeight(), 0.05f);
    EXPECT_NEAR(sounds->highLayer()->volume() / sounds->highWeight(), 0.35f, 0.05f);
}

TEST_F(VehicleSoundsTest, WindRisesWithSpeedAndTyresSquealWhenBrakingHardOrSliding) {
    Run(1.0);
    EXPECT_FALSE(Heard(sounds->wind()));
    EXPECT_FALSE(Heard(sounds->squeal()));

    // Setting the speed directly saves the run-up, and the throttle then keeps the bus from
    // slowing while the wind is measured.
    bus->SetSpeed(50.0f);
    bus->SetInput({.throttle = 1.0f});
    Run(0.5);
    const float windAt50 = sounds->wind()->volume();
    EXPECT_TRUE(Heard(sounds->wind()));
    EXPECT_FALSE(Heard(sounds->squeal())) << "driving straight";
    bus->SetSpeed(85.0f);
    Run(0.5);
    EXPECT_GT(sounds->wind()->volume(), windAt50 + 0.05f);
    EXPECT_GT(sounds->wind()->pitch(), 0.8f);

    bus->SetInput({.brake = 1.0f});
    Run(0.3);
    EXPECT_TRUE(Heard(sounds->squeal())) << "hard braking";
    RunUntil(10.0, [&] { return std::abs(bus->speedKmh()) < 1.0f; });
    Run(0.5);
    EXPECT_FALSE(Heard(sounds->squeal())) << "stopped";
    EXPECT_FALSE(Heard(sounds->wind())) << "stopped";

    // Thrown sideways the tyres scrub across the road.
    bus->SetInput({});
    // The velocity points straight along the bus's right at 9 m/s with no forward part, so all of
    // the motion is sideways to the tyres.
    bus->gameObject().GetComponent<RigidBody>()->SetVelocity(bus->transform().right() * 9.0f);
    Run(0.2);
    EXPECT_TRUE(Heard(sounds->squeal())) << "sliding";
}

TEST_F(VehicleSoundsTest, LandingsKnocksAndGearChangesEachPlayOnce) {
    // Dropped from above the road, the bus lands once.
    bus->transform().localPosition = {0.0f, 3.0f, 0.0f};
    Run(2.0);
    EXPECT_EQ(sounds->landings(), 1);
    EXPECT_EQ(sounds->impacts(), 0) << "a landing is no crash";
    EXPECT_EQ(sounds->gearChanges(), 0);

    bus->SetInput({.throttle = 1.0f});
    RunUntil(8.0, [&] { return bus->gear() >= 2; });
    // Driving off starts in first gear, so reaching second means one change. This counts on the
    // box going up one gear at a time.
    EXPECT_EQ(sounds->gearChanges(), bus->gear() - 1);
    EXPECT_TRUE(sounds->events()->isPlaying());

    // A respawn's stop is no crash; a wall across the road is.
    bus->SetSpeed(0.0f);
    Run(0.5);
    EXPECT_EQ(sounds->impacts(), 0);
    GameObject* wall = engine.CreateObject("Wall");
    // The wall's near face is 13.5 m ahead of the bus's origin and the hull's front 6 m ahead,
    // which leaves a gap of 7.5 m. At 40 km/h, about 11 m/s, the bus gets there in roughly 0.7 s,
    // well within the 3 s limit.
    wall->transform().localPosition = Pos(bus) + glm::vec3(0.0f, 2.0f, 14.0f);
    wall->AddComponent<BoxCollider>()->size = {20.0f, 4.0f, 1.0f};
    bus->SetSpeed(40.0f);
    RunUntil(3.0, [&] { return sounds->impacts() > 0; });
    EXPECT_EQ(sounds->impacts(), 1);
    EXPECT_EQ(sounds->landings(), 1);
}

// Seen from a camera looking up the road on its left, the bus is heard on the right, and the other
// way round.
TEST_F(VehicleSoundsTest, VoicesArePlacedWhereTheBusIsSeenFrom) {
    GameObject* eye = engine.CreateObject("Eye");
    eye->AddComponent<Camera>();
    for (float side : {-20.0f, 20.0f}) {
        SCOPED_TRACE(side);
        eye->transform().localPosition = Pos(bus) + glm::vec3(side, 1.0f, -10.0f);
        Run(0.2);
        // Negating side gives the direction in which the bus should be heard. Because side is 20
        // m, the product passes 0.5 as soon as the pan is beyond 0.025 towards the right side, and
        // a pan the other way makes it negative.
        for (Source* s : {bus->engineSource(), sounds->lowLayer(), sounds->events()}) EXPECT_GT(s->pan() * -side, 0.5f);
    }
    eye->transform().localPosition = Pos(bus) + glm::vec3(0.0f, 4.0f, -15.0f);
    Run(0.2);
    EXPECT_NEAR(bus->engineSource()->pan(), 0.0f, 0.1f) << "right behind the bus";
}

// A scene's wheel list: object paths resolve after the file is built.
class FakeContext : public LoadContext {
public:
    // Holds each path with its callback in the order of the request, so the test can see what was
    // asked for and run a callback when it chooses.
    std::vector<std::pair<std::string, std::function<void(GameObject&)>>> deferred;
    void DeferObject(const std::string& path, std::function<void(GameObject&)> apply) override {
        deferred.emplace_back(path, std::move(apply));
    }
    const std::string& fileName() const override { return name_; }

private:
    // A member rather than a literal, because fileName returns a reference that has to outlive the
    // call.
    std::string name_ = "test.json";
};

TEST_F(VehicleTest, WheelListFromTheScene) {
    // The registry lookup in the next line depends on the type having been registered.
    RegisterVehicleComponents();
    const TypeInfo* info = ComponentRegistry::Global().Find("VehicleController");
    ASSERT_NE(info, nullptr);
    const FieldInfo* field = info->FindField("wheels");
    ASSERT_NE(field, nullptr);
    VehicleController vc;
    FakeContext ctx;
    field->load(vc, Json::parse(R"([{"visual": "Bus/FL", "position": [1, 0.5, 4], "radius": 0.55, "steer": true},
                                    {"visual": "Bus/RL", "radius": 0.5, "drive": true, "handbrake": true}])"),
                ctx);
    ASSERT_EQ(vc.wheels.size(), 2u);
    EXPECT_TRUE(vc.wheels[0].hasPosition);
    EXPECT_FLOAT_EQ(vc.wheels[0].radius, 0.55f);
    EXPECT_TRUE(vc.wheels[0].steer);
    EXPECT_FALSE(vc.wheels[1].hasPosition);
    EXPECT_TRUE(vc.wheels[1].drive && vc.wheels[1].handbrake);
    // Each wheel names a model, so two lookups are waiting, in the order of the list.
    ASSERT_EQ(ctx.deferred.size(), 2u);
    EXPECT_EQ(ctx.deferred[1].first, "Bus/RL");
    GameObject* rl = engine.CreateObject("RL");
    // Running the callback by hand stands for the moment when the scene's objects exist. It must
    // fill in the second wheel of vc, which has to be alive and still hold its wheels at this
    // point.
    ctx.deferred[1].second(*rl);
    EXPECT_EQ(vc.wheels[1].visual.get(), rl);

    // These are a radius of zero, an unknown key, an object in place of the list and a number
    // where a flag belongs. All four are well-formed JSON, so the error has to come from loading
    // the field and not from parsing.
    for (const char* bad : {R"([{"radius": 0}])", R"([{"spin": true}])", R"({"radius": 1})", R"([{"steer": 1}])"}) {
        SCOPED_TRACE(bad);
        FakeContext c2;
        EXPECT_ANY_THROW(field->load(vc, Json::parse(bad), c2));
    }
}

// The bus's effects on a road of tarmac tiles; counts are read off the emitters. The strip the
// bus drives along is built as laid roads are: a collision shape beside the surface that draws it.
class VehicleEffectsTest : public VehicleTest {
protected:
    VehicleController* bus = nullptr;
    VehicleEffects* fx = nullptr;
    void SetUp() override {
        VehicleTest::SetUp();
        // This has to come before NewBus, while the tiles are the only box colliders; later the
        // search would also find the bus's hull and treat it as a piece of road.
        for (BoxCollider* tile : engine.FindObjectsOfType<BoxCollider>()) {
            GameObject& o = tile->gameObject();
            // Columns are 20 m apart, so only the one at x = 0 passes as the driven strip. The
            // outer tiles carry their renderer on the same object as the collider.
            if (std::abs(o.transform().position().x) > 1.0f) {
                o.AddComponent<MeshRenderer>()->pattern = "road";
                continue;
            }
            GameObject* road = engine.CreateObject("Road");
            road->transform().localPosition = o.transform().position();
            o.SetParent(road);
            auto* surface = engine.CreateObject("Surface", road)->AddComponent<MeshRenderer>();
            surface->mesh = "level/road/surface";
            surface->texture = "tex/asphalt";
        }
        NewBus();
    }
    void NewBus() {
        // The old effects component goes with its bus, which is why fx is replaced below. Counts
        // then start afresh, and the second of running lets the bus settle before a test drives
        // it.
        if (bus) engine.Destroy(&bus->gameObject());
        bus = MakeBus();
        fx = bus->gameObject().AddComponent<VehicleEffects>();
        Run(1.0);
    }
    // Everything each effect has made so far: smoke, sparks, dust, splashes, skid segments.
    std::array<int, 5> Made() const {
        // Tests pick entries by position, from 0 for smoke to 4 for skid segments. Exhaust is left
        // out because it is emitted in ordinary driving and would spoil the checks for no change.
        return {fx->smoke()->emitted(), fx->sparks()->emitted(), fx->dust()->emitted(), fx->splashes()->emitted(),
                fx->skidMarks()->laid()};
    }
    void Slide() {
        bus->SetInput({});
        // The bus first rolls at 30 km/h, about 8.3 m/s, so the wheels are turning when the
        // sideways speed is added. With 9 m/s to the right and 8 forward it then travels about 48
        // degrees off its heading.
        bus->SetSpeed(30.0f);
        Run(0.1);
        bus->gameObject().GetComponent<RigidBody>()->SetVelocity(bus->transform().right() * 9.0f +
                                                                   bus->transform().forward() * 8.0f);
        Run(0.5);
    }
};

// Straight driving leaves only exhaust; braking hard and sliding sideways smoke and mark the road.
TEST_F(VehicleEffectsTest, SmokeAndSkidMarksFollowSlidesAndHardBraking) {
    bus->SetSpeed(50.0f);
    bus->SetInput({.throttle = 1.0f});
    Run(1.0);
    // The counts are cumulative, so this also covers the settling after the spawn and the jump to
    // 50 km/h.
    EXPECT_EQ(Made(), (std::array<int, 5>{0, 0, 0, 0, 0})) << "driving straight on tarmac";
    EXPECT_GT(fx->exhaust()->emitted(), 0);
    EXPECT_GT(fx->exhaust()->rate, fx->exhaustRate) << "thicker under throttle";

    bus->SetInput({.brake = 1.0f});
    Run(0.6);
    const auto braked = Made();
    EXPECT_GT(braked[0], 0) << "smoke while braking hard";
    EXPECT_GT(braked[4], 0) << "marks while braking hard";
    RunUntil(10.0, [&] { return std::abs(bus->speedKmh()) < 1.0f; });
    Run(0.5);
    const auto stopped = Made();
    Run(1.0);
    EXPECT_EQ(Made(), stopped) << "standing still";

    Slide();
    // Compared with the counts from before the slide, because the braking phase has already made
    // smoke and marks.
    EXPECT_GT(Made()[0], stopped[0] + 5) << "smoke while sliding";
    EXPECT_GT(Made()[4], stopped[4]) << "marks while sliding";
    EXPECT_EQ(Made()[1], 0) << "no sparks without a scrape";
}

TEST_F(VehicleEffectsTest, RainSplashesDirtDustsAndAHitSparks) {
    GameObject* rain = engine.CreateObject("Rain");
    rain->AddComponent<RainEmitter>();
    bus->SetSpeed(50.0f);
    bus->SetInput({.throttle = 1.0f});
    Run(0.5);
    EXPECT_GT(Made()[3], 0) << "spray in the rain";
    rain->SetActive(false);
    // A few frames pass between the end of the rain and the baseline, so that spray still on its
    // way is not counted against the dry road.
    Run(0.1);
    const int spray = Made()[3];
    Run(0.5);
    EXPECT_EQ(Made()[3], spray) << "dry road";
    EXPECT_EQ(Made()[2], 0) << "no dust on tarmac";

    // The strip of tiles the bus drives along turns to grass.
    for (MeshRenderer* mr : engine.FindObjectsOfType<MeshRenderer>())
        if (mr->gameObject().name == "Surface") {
            // Only the surface that is drawn changes and the collision boxes stay as they were, so
            // the dust has to follow from the renderer beside the shape the wheels stand on.
            mr->mesh = "plane";
            mr->texture = "";
            mr->pattern = "grass";
        }
    Run(0.5);
    EXPECT_GT(Made()[2], 0) << "dust off the tarmac";

    GameObject* wall = engine.CreateObject("Wall");
    wall->transform().localPosition = Pos(bus) + glm::vec3(0.0f, 2.0f, 14.0f);
    wall->AddComponent<BoxCollider>()->size = {20.0f, 4.0f, 1.0f};
    bus->SetSpeed(40.0f);
    RunUntil(3.0, [&] { return Made()[1] > 0; });
    // The run stops at the first frame with any spark, so at least ten must have been made in that
    // one frame.
    EXPECT_GE(Made()[1], 10) << "a burst of sparks at the hit";
}

// The same slide makes less smoke at quality 0 than at quality 2, and a respawn lays no mark.
TEST_F(VehicleEffectsTest, LowQualityMakesFewerAndARespawnLeavesNoStrip) {
    // Indexed by quality level, so the entry for level 1 stays unused.
    int smoke[3] = {};
    for (int q : {2, 0}) {
        // The level is set before the new bus is made, so its effects exist under that level from
        // their first frame. Both passes then perform the identical slide.
        engine.screen().SetQualityLevel(q);
        NewBus();
        Slide();
        smoke[q] = Made()[0];
        EXPECT_LE(static_cast<int>(fx->smoke()->particles().size()), fx->smoke()->capacity());
    }
    EXPECT_GT(smoke[0], 0);
    EXPECT_LT(smoke[0], smoke[2] * 0.5f);
    engine.screen().SetQualityLevel(1);

    // Read from the bus of the quality 0 pass, which still has sliding behind it. The jump of 3 m
    // sideways and 3 m ahead would add segments if the strip were continued from the old spot to
    // the new one.
    const int laid = Made()[4];
    bus->gameObject().GetComponent<RigidBody>()->Teleport(Pos(bus) + glm::vec3(3.0f, 0.0f, 3.0f),
                                                          bus->transform().rotation());
    bus->SetSpeed(0.0f);
    Run(0.5);
    EXPECT_EQ(Made()[4], laid);
}

}  // namespace
}  // namespace sky
