/*
 * Runs a whole Engine in fixed frames and checks collision, triggers, body modes and raycasts
 * through what game code can see: positions, velocities, callbacks and hits. The fixture builds
 * boxes and bodies, Run advances the game, and the probe component records contacts as they
 * arrive. Contacts are delivered during frames, so a test runs some before it reads a count, while
 * raycasts are asked for directly between frames. The last test needs no engine and checks the box
 * overlap function by itself.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"

namespace sky {
namespace {

// The step-count test relies on this length: 100 frames at time scale 1 should give about 100
// physics steps, so one frame is roughly one step.
constexpr double kStep = 1.0 / 50.0;

// Notes every trigger contact its object receives.
class TriggerProbe : public Component {
public:
    // Entry i here and in otherObjects describes the same contact. Both hold strings, so they stay
    // readable after the other object is destroyed.
    std::vector<std::string> otherTags;
    std::vector<std::string> otherObjects;
    std::function<void(Collider&)> onEnter;
    // Records first and reacts second, so a contact is counted and its names are stored even when
    // onEnter disables or destroys the objects involved.
    void OnTriggerEnter(Collider& other) override {
        otherTags.push_back(other.tag());
        otherObjects.push_back(other.gameObject().name);
        if (onEnter) onEnter(other);
    }
    int count() const { return static_cast<int>(otherTags.size()); }
};

class PhysicsTest : public ::testing::Test {
protected:
    Engine engine{EngineOptions{}};

    void Run(int frames, double dt = kStep) {
        for (int i = 0; i < frames; ++i) engine.Frame(dt);
    }
    // pos is relative to the parent when one is given. size is the full edge length, so a box 1
    // high centred at y 0 has its top at 0.5.
    GameObject* Box(const std::string& name, glm::vec3 pos, glm::vec3 size, bool trigger = false,
                    GameObject* parent = nullptr) {
        GameObject* o = engine.CreateObject(name, parent);
        o->transform().localPosition = pos;
        auto* box = o->AddComponent<BoxCollider>();
        box->size = size;
        box->isTrigger = trigger;
        return o;
    }
    RigidBody* Body(const std::string& name, glm::vec3 pos, glm::vec3 size = glm::vec3(1.0f)) {
        GameObject* o = Box(name, pos, size);
        o->tag = "Player";
        auto* rb = o->AddComponent<RigidBody>();
        rb->mass = 100.0f;
        return rb;
    }
    float Y(RigidBody* rb) { return rb->transform().position().y; }
};

TEST_F(PhysicsTest, TriggerFiresOncePerEntryOnBothObjects) {
    Box("Ground", {0, 0, 0}, {20, 1, 20});
    GameObject* zone = Box("Zone", {0, 1.5f, 0}, {4, 3, 4}, true);
    zone->tag = "RespawnPoint";
    auto* zoneProbe = zone->AddComponent<TriggerProbe>();
    RigidBody* bus = Body("Bus", {0, 8, 0});
    auto* busProbe = bus->gameObject().AddComponent<TriggerProbe>();

    Run(150);  // falls in, lands on the ground inside the zone and rests there
    // The ground's top is at 0.5 and the bus is 1 high, so its centre rests at 0.5 + 0.5 = 1.0.
    // The zone spans y 0 to 3, so the resting bus stays inside it.
    EXPECT_NEAR(Y(bus), 1.0f, 0.05f);
    ASSERT_EQ(busProbe->count(), 1);
    EXPECT_EQ(busProbe->otherTags[0], "RespawnPoint");
    EXPECT_EQ(busProbe->otherObjects[0], "Zone");
    ASSERT_EQ(zoneProbe->count(), 1);
    EXPECT_EQ(zoneProbe->otherTags[0], "Player");

    // Out (no call for leaving) and back in: a new entry.
    bus->Teleport({0, 8, 0}, glm::quat(1, 0, 0, 0));
    // At y 8 the bus is well above the zone's top at 3. This frame shows that leaving adds no
    // call; the second entry comes with the fall that follows.
    Run(1);
    EXPECT_EQ(busProbe->count(), 1);
    Run(150);
    EXPECT_EQ(busProbe->count(), 2);
    EXPECT_EQ(zoneProbe->count(), 2);
}

TEST_F(PhysicsTest, TriggerSeesChildColliderOfABodyAndCallsTheBodyObject) {
    GameObject* zone = Box("Finish", {0, 0, 0}, {4, 2, 4}, true);
    zone->tag = "LevelComplete";
    GameObject* bus = engine.CreateObject("Bus");
    bus->transform().localPosition = {0, 6, 0};
    auto* rb = bus->AddComponent<RigidBody>();
    rb->mass = 10;
    // The body object has no collider of its own. The hull is a child centred 1 below it, and the
    // probe on the parent must still hear of the hull's contact.
    Box("Hull", {0, -1, 0}, {1, 1, 1}, false, bus);
    auto* busProbe = bus->AddComponent<TriggerProbe>();
    Run(60);
    ASSERT_GE(busProbe->count(), 1);
    EXPECT_EQ(busProbe->otherTags[0], "LevelComplete");
}

TEST_F(PhysicsTest, DisabledOrInactiveTriggerStaysSilentUntilSwitchedOn) {
    struct Case {
        const char* name;
        bool deactivateObject;
    };
    for (Case c : {Case{"disabled collider", false}, Case{"inactive object", true}}) {
        SCOPED_TRACE(c.name);
        GameObject* zone = Box(std::string("Zone ") + c.name, {50, 1.5f, 0}, {4, 3, 4}, true);
        auto* probe = zone->AddComponent<TriggerProbe>();
        if (c.deactivateObject)
            zone->SetActive(false);
        else
            zone->GetComponent<BoxCollider>()->SetEnabled(false);
        RigidBody* bus = Body(std::string("Bus ") + c.name, {50, 8, 0});
        auto* busProbe = bus->gameObject().AddComponent<TriggerProbe>();
        Run(60);
        EXPECT_EQ(probe->count(), 0);
        EXPECT_EQ(busProbe->count(), 0);

        // Switched back on with the bus inside: that is an entry.
        if (c.deactivateObject)
            zone->SetActive(true);
        else
            zone->GetComponent<BoxCollider>()->SetEnabled(true);
        // The bus is put at the zone's centre and held there with gravity off, so the contact
        // counted comes from the trigger being on again, not from a fall into it.
        bus->Teleport({50, 1.5f, 0}, glm::quat(1, 0, 0, 0));
        bus->useGravity = false;
        Run(2);
        EXPECT_EQ(busProbe->count(), 1);
        // The next case uses the same place at x 50, so this pair is destroyed and a frame is run
        // before it starts.
        engine.Destroy(zone);
        engine.Destroy(&bus->gameObject());
        Run(1);
    }
}

TEST_F(PhysicsTest, TriggerDisabledFromItsOwnContactFiresOnlyOnce) {
    Box("Ground", {0, 0, 0}, {20, 1, 20});
    GameObject* marker = Box("Marker", {0, 1.5f, 0}, {4, 3, 4}, true);
    marker->tag = "RespawnPoint";
    RigidBody* bus = Body("Bus", {0, 8, 0});
    auto* probe = bus->gameObject().AddComponent<TriggerProbe>();
    // As the player bus does with respawn markers: take it once, switch it off.
    probe->onEnter = [](Collider& other) { other.SetEnabled(false); };
    Run(100);
    EXPECT_EQ(probe->count(), 1);
    bus->Teleport({0, 8, 0}, glm::quat(1, 0, 0, 0));
    Run(100);
    EXPECT_EQ(probe->count(), 1);
}

TEST_F(PhysicsTest, DestroyingFromAContactIsSafe) {
    GameObject* zone = Box("Hazard", {0, 0, 0}, {4, 2, 4}, true);
    zone->tag = "GameOver";
    RigidBody* bus = Body("Bus", {0, 5, 0});
    auto* probe = bus->gameObject().AddComponent<TriggerProbe>();
    GameObject* busObj = &bus->gameObject();
    // busObj dangles once the object is destroyed, so the check after the run asks this reference
    // instead, which then turns false.
    Ref<GameObject> busRef(busObj);
    int calls = 0;
    probe->onEnter = [&](Collider&) {
        ++calls;
        engine.Destroy(busObj);
        engine.Destroy(zone);
    };
    Run(80);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(busRef);
    EXPECT_FALSE(engine.physics().Raycast({0, 10, 0}, {0, -1, 0}, 20.0f));
}

TEST_F(PhysicsTest, KinematicBodyIgnoresGravityAndFallsOnceDynamic) {
    RigidBody* rb = Body("Crate", {0, 10, 0});
    rb->SetKinematic(true);
    Run(50);
    EXPECT_FLOAT_EQ(Y(rb), 10.0f);
    EXPECT_FLOAT_EQ(glm::length(rb->velocity()), 0.0f);

    rb->SetKinematic(false);
    Run(25);
    float y = Y(rb);
    // Half a second of falling from rest at 10 must cover more than one unit.
    EXPECT_LT(y, 9.0f);

    // Back to kinematic mid-fall: it stays where it was, at rest.
    rb->isKinematic = true;  // the plain field works too
    Run(25);
    EXPECT_NEAR(Y(rb), y, 1e-4f);
    rb->isKinematic = false;
    Run(1);
    EXPECT_GT(rb->velocity().y, -0.5f);  // starts from rest, not with the old fall speed
}

TEST_F(PhysicsTest, MovingTheTransformMovesTheBody) {
    Box("Ground", {0, 0, 0}, {100, 1, 100});
    RigidBody* rb = Body("Bus", {0, 1.0f, 0});
    Run(20);
    // This speed must not come back after the kinematic spell: at 2 units a second, 100 frames
    // could carry the body 4 units away from x 30.
    rb->SetVelocity({2, 0, 0});
    // Respawn-style: kinematic, move the transform, then dynamic again.
    rb->SetKinematic(true);
    rb->transform().SetPosition({30, 5, 30});
    rb->SetKinematic(false);
    Run(1);
    EXPECT_NEAR(rb->transform().position().x, 30.0f, 0.01f);
    Run(100);
    EXPECT_NEAR(rb->transform().position().x, 30.0f, 0.05f);
    EXPECT_NEAR(Y(rb), 1.0f, 0.05f);

    rb->SetVelocity({5, 0, 0});
    rb->Teleport({-20, 3, 0}, glm::quat(1, 0, 0, 0));
    // Teleport clears the velocity at once, before a frame has run.
    EXPECT_FLOAT_EQ(glm::length(rb->velocity()), 0.0f);
    Run(1);
    EXPECT_NEAR(rb->transform().position().x, -20.0f, 0.01f);
}

TEST_F(PhysicsTest, MovedStaticColliderCarriesWhatRestsOnIt) {
    GameObject* platform = Box("Lift", {0, 0, 0}, {10, 1, 10});
    RigidBody* rb = Body("Crate", {0, 1.0f, 0});
    Run(20);
    for (int i = 0; i < 50; ++i) {
        // Fifty rises of 0.02 take the lift's top from 0.5 to 1.5, so the crate's centre should
        // follow from 1.0 to 2.0.
        platform->transform().localPosition.y += 0.02f;  // 1 m/s up
        Run(1);
    }
    EXPECT_NEAR(Y(rb), 2.0f, 0.1f);
}

TEST_F(PhysicsTest, NoStepsAtTimeScaleZeroAndHalfAsManyAtHalf) {
    RigidBody* rb = Body("Crate", {0, 100, 0});
    PhysicsWorld& world = engine.physics();
    struct Case {
        float scale;
        int64_t expectedSteps;
    };
    for (Case c : {Case{0.0f, 0}, Case{0.5f, 50}, Case{1.0f, 100}}) {
        SCOPED_TRACE(c.scale);
        engine.time().SetTimeScale(c.scale);
        int64_t before = world.stepCount();
        float y = Y(rb);
        // 100 frames last 2 seconds; at scale 0.5 that is 1 second of game time, or about 50
        // steps.
        Run(100);
        // One step of slack: the fixed-step accumulator may land a rounding error short.
        EXPECT_NEAR(static_cast<double>(world.stepCount() - before), static_cast<double>(c.expectedSteps), 1.0);
        if (c.expectedSteps == 0) {
            EXPECT_FLOAT_EQ(Y(rb), y);
        }
    }
}

TEST_F(PhysicsTest, RaycastHitsSolidBoxesAndSkipsTriggersAndDisabled) {
    GameObject* wall = Box("Wall", {0, 0, 10}, {4, 4, 2});
    wall->tag = "Wall";
    Box("Mist", {0, 0, 5}, {4, 4, 2}, true);
    GameObject* off = Box("Off", {0, 0, 3}, {4, 4, 1});
    off->GetComponent<BoxCollider>()->SetEnabled(false);
    GameObject* gone = Box("Gone", {0, 0, 2}, {4, 4, 1});
    gone->SetActive(false);

    PhysicsWorld& world = engine.physics();
    RaycastHit hit;
    // The direction has length 2, yet the distance is in world units: the wall is centred at z 10
    // and 2 deep, so its near face is at 9. The other three boxes are closer and must be passed
    // over.
    ASSERT_TRUE(world.Raycast({0, 0, 0}, {0, 0, 2}, 100.0f, hit));
    EXPECT_EQ(hit.collider.get(), wall->GetComponent<BoxCollider>());
    EXPECT_EQ(hit.collider->tag(), "Wall");
    EXPECT_NEAR(hit.distance, 9.0f, 1e-3f);
    EXPECT_NEAR(hit.point.z, 9.0f, 1e-3f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f);
    EXPECT_FALSE(hit.rigidBody);

    EXPECT_FALSE(world.Raycast({0, 0, 0}, {0, 0, 1}, 8.5f));   // too short
    EXPECT_FALSE(world.Raycast({0, 0, 0}, {0, 0, -1}, 100.f)); // wrong way
    EXPECT_FALSE(world.Raycast({0, 0, 0}, {0, 0, 0}, 100.f));  // no direction

    // A moved static box is hit where it now is.
    wall->transform().localPosition.z = 20;
    // No frame has run since the move, so the query itself must pick up the new transform: 20 - 1
    // = 19.
    ASSERT_TRUE(world.Raycast({0, 0, 0}, {0, 0, 1}, 100.0f, hit));
    EXPECT_NEAR(hit.distance, 19.0f, 1e-3f);
}

TEST_F(PhysicsTest, RaycastNamesTheChildColliderOfACompoundBody) {
    GameObject* bus = engine.CreateObject("Bus");
    bus->transform().localPosition = {0, 0, 10};
    auto* rb = bus->AddComponent<RigidBody>();
    rb->useGravity = false;
    Box("Front", {0, 0, -2}, {2, 2, 1}, false, bus);
    GameObject* roof = Box("Roof", {0, 3, 0}, {2, 1, 6}, false, bus);
    RaycastHit hit;
    ASSERT_TRUE(engine.physics().Raycast({0, 10, 10}, {0, -1, 0}, 20.0f, hit));
    EXPECT_EQ(hit.collider.get(), roof->GetComponent<BoxCollider>());
    EXPECT_EQ(hit.rigidBody.get(), rb);
    EXPECT_NEAR(hit.point.y, 3.5f, 1e-3f);
    // Naming rb leaves that body's own colliders out, so the same ray now finds nothing.
    EXPECT_FALSE(engine.physics().Raycast({0, 10, 10}, {0, -1, 0}, 20.0f, hit, rb));
}

TEST(OrientedBoxTest, SeparatingAxes) {
    auto box = [](glm::vec3 c, float yawDeg) {
        OrientedBox b;
        b.center = c;
        b.axes = glm::mat3_cast(glm::angleAxis(glm::radians(yawDeg), glm::vec3(0, 1, 0)));
        b.halfExtents = glm::vec3(0.5f);
        return b;
    };
    struct Case {
        const char* name;
        OrientedBox other;
        bool overlap;
    };
    OrientedBox a = box({0, 0, 0}, 0);
    for (const Case& c : {
             // Turned by 45 degrees, a unit box reaches 0.5 * sqrt(2), about 0.707, towards the
             // other box, whose face is at 0.5. They meet up to 1.207 apart, so 1.2 overlaps and
             // 1.25 does not. Unturned boxes meet at 1.0, and touching counts as overlap.
             Case{"inside", box({0.2f, 0, 0}, 30), true},
             Case{"face touching", box({1.0f, 0, 0}, 0), true},
             Case{"apart on x", box({1.01f, 0, 0}, 0), false},
             Case{"rotated corner reaches in", box({1.2f, 0, 0}, 45), true},
             Case{"rotated corner falls short", box({1.25f, 0, 0}, 45), false},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Overlaps(a, c.other), c.overlap);
        EXPECT_EQ(Overlaps(c.other, a), c.overlap);
    }
    // Bounding boxes overlap, the boxes themselves do not.
    OrientedBox d1 = box({0, 0, 0}, 45), d2 = box({0.8f, 0, 0.8f}, 45);
    // The offset runs along an axis both boxes share and is 0.8 * sqrt(2), about 1.13, long, more
    // than the 0.5 + 0.5 they reach on it. Their world-aligned bounds reach 0.707 each and do
    // overlap at 0.8 apart.
    EXPECT_FALSE(Overlaps(d1, d2));
}

}  // namespace
}  // namespace sky
