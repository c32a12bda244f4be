#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/scene/SceneLoader.h"
#include "engine/ui/Input.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"
#include "vehicle/ControlStyle.h"
#include "vehicle/DrivingControls.h"
#include "vehicle/OnScreenControls.h"
#include "vehicle/RegisterVehicle.h"
#include "vehicle/SteeringWheel.h"
#include "vehicle/VehicleController.h"

namespace sky {
namespace {

constexpr double kFrame = 1.0 / 60.0;

// The shipped controls prefab on a canvas, and a bus controller (no body: only its input matters).
class DrivingControlsTest : public ::testing::Test {
protected:
    Engine engine{EngineOptions{SKYBUS_SOURCE_ASSETS, {}, true}};
    VehicleController* bus = nullptr;
    DrivingControls* controls = nullptr;

    void SetUp() override {
        RegisterEngineComponents();
        RegisterVehicleComponents();
        SetControlStyle(ControlStyle::TouchButtons);
        SetTouchInUse(true);  // a touch player's controls, up from the first frame
        engine.input().SetWindowSize(1920, 1080);
        bus = engine.CreateObject("Bus")->AddComponent<VehicleController>();
        SceneLoader loader(engine);
        std::string err;
        auto roots = loader.LoadSceneText(
            R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}],
                             "children": [{"prefab": "prefabs/DrivingControls"}]}]})",
            "controls", &err);
        ASSERT_TRUE(roots) << err;
        for (auto& r : *roots) engine.Adopt(std::move(r));
        controls = engine.FindObjectOfType<DrivingControls>();
        ASSERT_NE(controls, nullptr);
        Frame();
    }
    void TearDown() override {
        SetControlStyle(ControlStyle::TouchButtons);
        SetTouchInUse(false);
    }

    void Frame(int n = 1) {
        for (int i = 0; i < n; ++i) engine.Frame(kFrame);
    }
    GameObject& Obj(const std::string& path) {
        GameObject* o = engine.FindPath("Canvas/DrivingControls/" + path);
        EXPECT_NE(o, nullptr) << path;
        return *o;
    }
    glm::vec2 Centre(const std::string& path) { return engine.ui().ScreenCenter(Obj(path)); }
    void Down(int finger, const std::string& path) {
        engine.input().PointerDown(finger, Centre(path));
        Frame();
    }
    void Up(int finger, const std::string& path) {
        engine.input().PointerUp(finger, Centre(path));
        Frame();
    }
    VehicleInput In() const { return bus->input(); }
};

TEST_F(DrivingControlsTest, SeveralFingersHoldPedalsAndArrowsAtOnce) {
    EXPECT_TRUE(Obj("TouchButtons").activeInHierarchy());
    EXPECT_FALSE(Obj("SteeringWheelSet").activeInHierarchy());

    Down(1, "Accelerate");
    Down(2, "TouchButtons/Right");
    EXPECT_EQ(In().throttle, 1.0f);
    EXPECT_EQ(In().steer, 1.0f);

    Down(3, "TouchButtons/Left");  // both arrows cancel out
    EXPECT_EQ(In().steer, 0.0f);
    Up(2, "TouchButtons/Right");
    EXPECT_EQ(In().steer, -1.0f);
    EXPECT_EQ(In().throttle, 1.0f);

    // A second finger on the same pedal: lifting one keeps it pressed.
    Down(4, "Accelerate");
    Up(1, "Accelerate");
    EXPECT_EQ(In().throttle, 1.0f);
    Up(4, "Accelerate");
    EXPECT_EQ(In().throttle, 0.0f);

    Down(5, "Brake");
    EXPECT_EQ(In().brake, 1.0f);
    // Lifted after sliding off the pedal: still a release.
    engine.input().PointerMove(5, {960.0f, 540.0f});
    Frame();
    engine.input().PointerUp(5, {960.0f, 540.0f});
    Up(3, "TouchButtons/Left");
    EXPECT_EQ(In().brake, 0.0f);
    EXPECT_EQ(In().steer, 0.0f);
}

TEST_F(DrivingControlsTest, IdleControlsLeaveOtherDriversAlone) {
    bus->SetInput({.throttle = 0.4f, .steer = -0.3f});  // the autopilot, say
    Frame(5);
    EXPECT_EQ(In().throttle, 0.4f);
    EXPECT_EQ(In().steer, -0.3f);
    // A touch takes over, and letting go releases what it held.
    Down(1, "Brake");
    EXPECT_EQ(In().brake, 1.0f);
    EXPECT_EQ(In().throttle, 0.0f);
    Up(1, "Brake");
    EXPECT_EQ(In().brake, 0.0f);
}

TEST_F(DrivingControlsTest, HidingTheControlsUnderAFingerLetsGo) {
    Down(1, "Accelerate");
    Down(2, "TouchButtons/Left");
    EXPECT_EQ(In().throttle, 1.0f);
    controls->gameObject().SetActive(false);  // the play panel closes (pause, finish)
    EXPECT_EQ(In().throttle, 0.0f);
    EXPECT_EQ(In().steer, 0.0f);
    controls->gameObject().SetActive(true);
    Frame();
    EXPECT_EQ(In().throttle, 0.0f) << "a pedal stayed pressed across the pause";
    Up(1, "Accelerate");
    Up(2, "TouchButtons/Left");
    EXPECT_EQ(In().throttle, 0.0f);
}

TEST_F(DrivingControlsTest, ShowsTheSetOfTheGlobalStyle) {
    SetControlStyle(ControlStyle::SteeringWheel);
    Frame();
    EXPECT_FALSE(Obj("TouchButtons").activeInHierarchy());
    EXPECT_TRUE(Obj("SteeringWheelSet").activeInHierarchy());
    EXPECT_TRUE(Obj("Accelerate").activeInHierarchy());  // the pedals serve both
    EXPECT_EQ(controls->shownStyle(), ControlStyle::SteeringWheel);
    SetControlStyle(ControlStyle::TouchButtons);
    Frame();
    EXPECT_TRUE(Obj("TouchButtons").activeInHierarchy());
    EXPECT_FALSE(Obj("SteeringWheelSet").activeInHierarchy());
}

TEST_F(DrivingControlsTest, WheelTurnsWithTheFingerAndSpringsBack) {
    SetControlStyle(ControlStyle::SteeringWheel);
    Frame();
    auto* wheel = Obj("SteeringWheelSet/Wheel").GetComponent<SteeringWheel>();
    glm::vec2 c = Centre("SteeringWheelSet/Wheel");
    const float r = 120.0f;  // window pixels from the centre, inside the wheel

    // Grab at the top, in the same frame as a finger goes down on the accelerator, and go a
    // quarter turn clockwise round the rim.
    engine.input().PointerDown(1, c + glm::vec2(0.0f, -r));
    engine.input().PointerDown(9, Centre("Accelerate"));
    Frame();
    for (int deg = 10; deg <= 90; deg += 10) {
        float a = glm::radians(static_cast<float>(deg));
        engine.input().PointerMove(1, c + glm::vec2(std::sin(a), -std::cos(a)) * r);
        Frame();
    }
    EXPECT_NEAR(wheel->angle(), 90.0f, 0.5f);
    EXPECT_NEAR(In().steer, 90.0f / wheel->maxAngle, 0.01f);
    EXPECT_EQ(In().throttle, 1.0f);
    // Turned on screen: the image's rotation (clockwise is negative about the screen axis) and the grip mark.
    EXPECT_NEAR(glm::degrees(glm::eulerAngles(wheel->transform().localRotation).z), -90.0f, 0.5f);
    EXPECT_NEAR(Obj("SteeringWheelSet/Wheel/Knob").transform().localPosition.x, wheel->knobRadius, 0.5f);

    // Round past full lock to the left: it stops at the limit.
    for (int deg = 80; deg >= -360; deg -= 10) {
        float a = glm::radians(static_cast<float>(deg));
        engine.input().PointerMove(1, c + glm::vec2(std::sin(a), -std::cos(a)) * r);
        Frame();
    }
    EXPECT_FLOAT_EQ(wheel->angle(), -wheel->maxAngle);
    EXPECT_FLOAT_EQ(In().steer, -1.0f);

    engine.input().PointerUp(1, c);
    Frame();
    EXPECT_FALSE(wheel->grabbed());
    Frame(static_cast<int>(wheel->maxAngle / wheel->returnSpeed / kFrame) + 2);
    EXPECT_EQ(wheel->angle(), 0.0f);
    EXPECT_EQ(In().steer, 0.0f);
    EXPECT_EQ(In().throttle, 1.0f);
}

TEST_F(DrivingControlsTest, SecondFingerOnTheWheelDoesNotSnatchIt) {
    SetControlStyle(ControlStyle::SteeringWheel);
    Frame();
    auto* wheel = Obj("SteeringWheelSet/Wheel").GetComponent<SteeringWheel>();
    glm::vec2 c = Centre("SteeringWheelSet/Wheel");
    engine.input().PointerDown(1, c + glm::vec2(0.0f, -100.0f));
    Frame();
    engine.input().PointerMove(1, c + glm::vec2(100.0f, 0.0f));  // a quarter turn right
    Frame();
    engine.input().PointerDown(2, c + glm::vec2(-100.0f, 0.0f));
    Frame();
    engine.input().PointerMove(2, c + glm::vec2(0.0f, 100.0f));  // would be a quarter left
    Frame();
    EXPECT_NEAR(wheel->angle(), 90.0f, 0.5f);
    // The first finger lets go: the one still holding the wheel turns it from here on.
    engine.input().PointerUp(1, c + glm::vec2(100.0f, 0.0f));
    Frame();
    EXPECT_TRUE(wheel->grabbed());
    engine.input().PointerMove(2, c + glm::vec2(100.0f, 0.0f));  // a quarter anticlockwise
    Frame();
    EXPECT_LT(wheel->angle(), 5.0f);
}

}  // namespace
}  // namespace sky
