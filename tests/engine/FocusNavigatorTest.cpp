#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/render/Overlay.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/FocusBlocker.h"
#include "engine/ui/FocusDefault.h"
#include "engine/ui/FocusNavigator.h"
#include "engine/ui/Image.h"
#include "engine/ui/Input.h"
#include "engine/ui/KeyShortcut.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"

namespace sky {
namespace {

using Nav = Overlay::Nav;

TEST(FocusDirectionTest, PicksTheNearestButtonThatWay) {
    // The focused button sits at (500, 500), 200 x 100 (so 100 and 50 each way).
    struct Case {
        const char* what;
        Nav move;
        std::vector<glm::vec2> centres;
        int expected;
    };
    const Case cases[] = {
        {"the next in a row, not the one after", Nav::Right, {{900, 500}, {700, 500}}, 1},
        {"nothing that way", Nav::Left, {{700, 500}, {500, 700}}, -1},
        {"level with it is not beyond it", Nav::Down, {{700, 500}, {300, 500}}, -1},
        {"window Y grows downwards", Nav::Up, {{500, 700}, {500, 300}}, 1},
        {"in line beats a nearer one off to the side", Nav::Left, {{160, 500}, {340, 560}}, 0},
        {"in line reaches as far as the button", Nav::Right, {{900, 545}, {700, 560}}, 0},
        {"off to the side: across counts twice", Nav::Down, {{800, 640}, {720, 900}, {250, 700}}, 2},
        {"a grid: down goes to the cell below", Nav::Down, {{300, 660}, {500, 660}, {700, 660}}, 1},
        {"only the diagonal is left", Nav::Up, {{800, 200}}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FocusNavigator::Nearest({500, 500}, {100, 50}, c.move, c.centres), c.expected) << c.what;
}

struct ShowingOverlay : Overlay {
    bool shown = true;
    int backs = 0;
    bool visible() const override { return shown; }
    void Draw(OverlayPainter&) override {}
    bool OnNavigate(Nav nav) override {
        if (nav == Nav::Back) {
            ++backs;
            shown = false;  // closes, as the advert does
        }
        return true;
    }
};

// A 1920x1080 window: canvas units are pixels and canvas (0, 0) is the window's middle.
class FocusNavigatorTest : public ::testing::Test {
protected:
    Engine e{EngineOptions{}};
    GameObject* canvas = nullptr;

    void SetUp() override {
        canvas = e.CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
        e.input().SetWindowSize(1920, 1080);
    }
    Button* MakeButton(const char* name, glm::vec2 pos, int* clicks) {
        GameObject* o = e.CreateObject(name, canvas);
        o->AddComponent<RectTransform>()->sizeDelta = {200, 100};
        o->transform().localPosition = glm::vec3(pos, 0.0f);
        o->AddComponent<Image>();
        auto* b = o->AddComponent<Button>();
        b->AddListener([clicks] { ++*clicks; });
        return b;
    }
    void Tap(const char* key) {
        e.input().KeyDown(key);
        e.Frame(1 / 60.0);
        e.input().KeyUp(key);
        e.Frame(1 / 60.0);
    }
    Button* Focused() { return e.ui().focus().shown(); }
};

TEST_F(FocusNavigatorTest, EnterPressesAndReleasesTheFocusedButtonLikeAPointer) {
    int middle = 0, right = 0, locked = 0;
    Button* m = MakeButton("Middle", {0, 0}, &middle);
    Button* r = MakeButton("Right", {600, 0}, &right);
    MakeButton("Locked", {300, 0}, &locked)->interactable = false;
    e.Frame(1 / 60.0);
    EXPECT_EQ(Focused(), nullptr) << "no focus before a navigation press";

    Tap("Return");  // the first press only shows where the focus starts: the middle
    EXPECT_EQ(Focused(), m);
    EXPECT_EQ(middle, 0);
    Tap("D");  // past the locked one
    EXPECT_EQ(Focused(), r);
    EXPECT_EQ(r->state(), Button::State::Highlighted);
    EXPECT_EQ(m->state(), Button::State::Normal);

    e.input().KeyDown("Return");
    e.Frame(1 / 60.0);
    EXPECT_EQ(r->state(), Button::State::Pressed);
    EXPECT_EQ(right, 0) << "the click comes with the release";
    e.input().KeyUp("Return");
    e.Frame(1 / 60.0);
    EXPECT_EQ(right, 1);
    EXPECT_EQ(locked, 0);

    // Moving away while held lets go without a click.
    e.input().KeyDown("Return");
    e.Frame(1 / 60.0);
    Tap("Left");
    e.input().KeyUp("Return");
    e.Frame(1 / 60.0);
    EXPECT_EQ(right, 1);
    EXPECT_EQ(Focused(), m);
}

TEST_F(FocusNavigatorTest, ControllerPadStickAndA) {
    int left = 0, right = 0, far = 0;
    Button* l = MakeButton("Left", {-300, 0}, &left);
    Button* r = MakeButton("Right", {300, 0}, &right);
    MakeButton("Far", {700, 0}, &far);
    Input& in = e.input();
    in.SetControllerButton("DPadRight", true);
    e.Frame(1 / 60.0);
    in.SetControllerButton("DPadRight", false);
    e.Frame(1 / 60.0);
    EXPECT_EQ(Focused(), l);  // as near the middle as Right, and first
    // The stick moves once per push, however long it is held.
    in.SetControllerAxis("LeftX", 1.0f);
    for (int i = 0; i < 10; ++i) e.Frame(1 / 60.0);
    EXPECT_EQ(Focused(), r);
    in.SetControllerAxis("LeftX", 0.0f);
    e.Frame(1 / 60.0);
    in.SetControllerButton("A", true);
    e.Frame(1 / 60.0);
    in.SetControllerButton("A", false);
    e.Frame(1 / 60.0);
    EXPECT_EQ(right, 1);
    EXPECT_EQ(left + far, 0);
}

TEST_F(FocusNavigatorTest, AShownFocusFollowsOntoTheNextPageAndBack) {
    int clicks = 0;
    Button* p = MakeButton("Page", {-300, 0}, &clicks);
    MakeButton("Other", {300, 0}, &clicks);
    Button* pop = MakeButton("Popup", {0, 300}, &clicks);
    pop->gameObject().SetActive(false);
    e.Frame(1 / 60.0);
    Tap("Left");
    Tap("Left");
    ASSERT_EQ(Focused(), p);
    pop->gameObject().SetActive(true);
    Tap("Up");
    ASSERT_EQ(Focused(), pop);
    pop->gameObject().SetActive(false);  // the pop-up closes: back where it was, no press needed
    e.Frame(1 / 60.0);
    EXPECT_EQ(Focused(), p);

    // A new page: its FocusDefault at once, however far from the middle.
    p->gameObject().SetActive(false);
    e.FindPath("Canvas/Other")->SetActive(false);
    Button* near = MakeButton("Near", {0, 0}, &clicks);
    Button* marked = MakeButton("Marked", {600, 400}, &clicks);
    marked->gameObject().AddComponent<FocusDefault>();
    e.Frame(1 / 60.0);
    EXPECT_EQ(Focused(), marked);

    // A page without one: nothing while its buttons still come and go, then the one nearest the
    // middle once they have stayed put.
    near->gameObject().SetActive(false);
    marked->gameObject().SetActive(false);
    Button* side = MakeButton("Side", {-700, 0}, &clicks);
    e.Frame(1 / 60.0);
    EXPECT_EQ(Focused(), nullptr);
    Button* middle = MakeButton("Middle", {0, 100}, &clicks);  // slides in a moment later
    for (int i = 0; i < 10; ++i) e.Frame(1 / 60.0);
    EXPECT_EQ(Focused(), nullptr);
    for (int i = 0; i < 10; ++i) e.Frame(1 / 60.0);
    EXPECT_EQ(Focused(), middle);
    EXPECT_NE(Focused(), side);
    EXPECT_EQ(clicks, 0);
}

TEST_F(FocusNavigatorTest, AHeldDirectionRepeatsAfterAPause) {
    int clicks = 0;
    std::vector<Button*> row;
    for (int i = 0; i < 8; ++i) row.push_back(MakeButton(("B" + std::to_string(i)).c_str(), {-840.0f + 240.0f * i, 0}, &clicks));
    e.Frame(1 / 60.0);
    Tap("Left");  // shows B3, nearest the middle
    ASSERT_EQ(Focused(), row[3]);
    auto index = [&] { return std::find(row.begin(), row.end(), Focused()) - row.begin(); };

    e.input().KeyDown("Right");
    e.Frame(1 / 60.0);
    EXPECT_EQ(index(), 4);
    for (int i = 0; i < 20; ++i) e.Frame(1 / 60.0);  // a third of a second: still the one step
    EXPECT_EQ(index(), 4);
    for (int i = 0; i < 20; ++i) e.Frame(1 / 60.0);  // past the pause, then about every 0.12 s
    EXPECT_EQ(index(), 6);
    e.input().KeyUp("Right");
    for (int i = 0; i < 40; ++i) e.Frame(1 / 60.0);
    EXPECT_EQ(index(), 6);

    // The stick held over repeats the same way; let go, it stops.
    e.input().SetControllerAxis("LeftX", -1.0f);
    for (int i = 0; i < 41; ++i) e.Frame(1 / 60.0);
    EXPECT_EQ(index(), 3);
    e.input().SetControllerAxis("LeftX", 0.0f);
    for (int i = 0; i < 40; ++i) e.Frame(1 / 60.0);
    EXPECT_EQ(index(), 3);
    EXPECT_EQ(clicks, 0);
}

TEST_F(FocusNavigatorTest, AKeyHeldToDriveDoesNotMoveTheFocusOnThePanelAfter) {
    int clicks = 0;
    Button* next = MakeButton("Next", {0, 0}, &clicks);
    next->gameObject().AddComponent<FocusDefault>();
    MakeButton("Replay", {300, 0}, &clicks);
    GameObject* driving = e.CreateObject("Driving", canvas);
    driving->AddComponent<FocusBlocker>();
    e.Frame(1 / 60.0);
    e.input().SetControllerButton("Start", true);  // the controller's pause: controller play
    e.Frame(1 / 60.0);
    e.input().SetControllerButton("Start", false);
    e.input().KeyDown("D");  // steering, held through the finish
    for (int i = 0; i < 30; ++i) e.Frame(1 / 60.0);
    driving->SetActive(false);  // the level-complete panel
    for (int i = 0; i < 60; ++i) e.Frame(1 / 60.0);
    EXPECT_EQ(Focused(), next);
    e.input().KeyUp("D");
    Tap("D");
    EXPECT_NE(Focused(), next) << "a fresh press moves it";
    EXPECT_EQ(clicks, 0);
}

TEST_F(FocusNavigatorTest, ABlockerKeepsTheKeysAndAnOverlayTakesThemFirst) {
    int clicks = 0, shortcut = 0;
    MakeButton("B", {0, 0}, &clicks);
    Button* esc = MakeButton("Esc", {0, -300}, &shortcut);
    esc->gameObject().AddComponent<KeyShortcut>()->key = "Escape";
    GameObject* driving = e.CreateObject("Driving", canvas);
    driving->AddComponent<FocusBlocker>();
    e.Frame(1 / 60.0);
    Tap("Down");
    Tap("Return");
    EXPECT_EQ(Focused(), nullptr);
    EXPECT_EQ(clicks, 0);

    ShowingOverlay ad;
    e.AddOverlay(&ad);
    Tap("Escape");  // closes the advert only; the shortcut beneath waits for the next press
    EXPECT_EQ(ad.backs, 1);
    EXPECT_EQ(shortcut, 0);
    Tap("Escape");
    EXPECT_EQ(shortcut, 1);

    // That Esc paused: once the driving screen goes, the focus shows without another press.
    driving->SetActive(false);
    for (int i = 0; i < 20; ++i) e.Frame(1 / 60.0);
    EXPECT_NE(Focused(), nullptr);
    driving->SetActive(true);
    e.Frame(1 / 60.0);
    EXPECT_EQ(Focused(), nullptr);

    ad.shown = true;
    driving->SetActive(false);
    Tap("Down");
    EXPECT_EQ(Focused(), nullptr) << "nothing beneath a full-screen overlay can be focused";
    e.RemoveOverlay(&ad);
    Tap("Down");
    EXPECT_NE(Focused(), nullptr);
}

}  // namespace
}  // namespace sky
