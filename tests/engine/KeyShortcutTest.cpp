/*
 * Checks that a key bound to a button behaves like a pointer on that button. The key clicks it
 * only if it is interactable and not covered, and on an object with a pointer handler it sends a
 * down and an up instead of a click. Key events go to the engine's input, and frames must run for
 * the shortcuts to act on them.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Input.h"
#include "engine/ui/KeyShortcut.h"
#include "engine/ui/PointerHandler.h"
#include "engine/ui/RectTransform.h"

using namespace sky;

namespace {

class HoldProbe : public Component, public PointerHandler {
public:
    int downs = 0, ups = 0;
    void OnPointerDown() override { ++downs; }
    void OnPointerUp() override { ++ups; }
};

struct KeyShortcutTest : ::testing::Test {
    Engine engine{EngineOptions{}};
    GameObject* canvas = nullptr;
    void SetUp() override {
        canvas = engine.CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
        canvas->AddComponent<RectTransform>()->sizeDelta = {1920, 1080};
        engine.input().SetWindowSize(1920, 1080);
    }
    GameObject* MakeButton(const std::string& name, int* clicks, const std::string& key) {
        auto* o = engine.CreateObject(name, canvas);
        o->AddComponent<RectTransform>()->sizeDelta = {200, 100};
        o->AddComponent<Image>();
        auto* b = o->AddComponent<Button>();
        b->AddListener([clicks] { ++*clicks; });
        o->AddComponent<KeyShortcut>()->key = key;
        return o;
    }
    // Down and up each get a frame of their own, so the whole press has been handled when this
    // returns.
    void Press(const std::string& key) {
        engine.input().KeyDown(key);
        engine.Frame(1 / 60.0);
        engine.input().KeyUp(key);
        engine.Frame(1 / 60.0);
    }
};

}  // namespace

TEST_F(KeyShortcutTest, KeyClicksOnlyAButtonAPersonCouldClick) {
    int under = 0, over = 0;
    MakeButton("Under", &under, "Escape");
    // Both buttons have the same size, default place and key, so they overlap fully and the one
    // created later lies on top.
    GameObject* top = MakeButton("Over", &over, "Escape");
    engine.Frame(1 / 60.0);
    Press("Escape");
    EXPECT_EQ(over, 1);
    EXPECT_EQ(under, 0);  // covered by the pop-up's button
    // At zero scale the top button covers no area, so the same key now reaches the one beneath.
    top->transform().localScale = {0, 0, 0};
    Press("Escape");
    EXPECT_EQ(under, 1);
    EXPECT_EQ(over, 1);
    top->GetComponent<Button>()->interactable = false;
    top->transform().localScale = {1, 1, 1};
    Press("Escape");
    EXPECT_EQ(over, 1);  // not interactable, and it still covers the one below
}

TEST_F(KeyShortcutTest, HeldKeyHoldsAPointerHandler) {
    int clicks = 0;
    GameObject* horn = MakeButton("Horn", &clicks, "H");
    auto* probe = horn->AddComponent<HoldProbe>();
    engine.Frame(1 / 60.0);
    engine.input().KeyDown("H");
    for (int i = 0; i < 10; ++i) engine.Frame(1 / 60.0);
    // Ten frames with the key held still make one down, not one per frame.
    EXPECT_EQ(probe->downs, 1);
    EXPECT_EQ(probe->ups, 0);
    engine.input().KeyUp("H");
    engine.Frame(1 / 60.0);
    EXPECT_EQ(probe->ups, 1);
    EXPECT_EQ(clicks, 0);
}
