/*
 * Runs a real Engine through its UI: each case builds a small tree under a canvas, feeds events
 * into Input or changes the tree, and reads back clicks, tints, rects or hits. Input is queued by
 * calls such as PointerDown and acted on by the next e.Frame, so the usual order is feed, step a
 * frame, then check. Layout, raycast and canvas order are mostly queried directly, with no frame
 * between the change and the question. The fixture's helpers place boxes relative to their
 * parent's middle with Y up, while Input takes window pixels with Y down, and W converts between
 * the two.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "engine/core/Engine.h"
#include "engine/render/Overlay.h"
#include "engine/ui/BoxCollider2D.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GridLayout.h"
#include "engine/ui/Image.h"
#include "engine/ui/Input.h"
#include "engine/ui/PointerHandler.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"

namespace sky {
namespace {

constexpr double kDt = 1.0 / 60.0;

// Counts the callbacks instead of keeping a flag, so a press that was reported again on each held
// frame would show up as downs greater than 1.
struct Pedal : Component, PointerHandler {
    int downs = 0, ups = 0;
    void OnPointerDown() override { ++downs; }
    void OnPointerUp() override { ++ups; }
};

// Keeps the collider it was handed as well as the count, so a case can check that the argument is
// the other object's collider and not its own.
struct EntryCounter : Component {
    int entries = 0;
    Collider2D* last = nullptr;
    void OnTriggerEnter2D(Collider2D& other) override {
        ++entries;
        last = &other;
    }
};

// Stands in for a screen-filling overlay: OnPointer returns true to claim the pointer, whatever
// its position. The flags are added as 0 or 1, so presses and releases count events, not frames.
// lastPos starts at -1, which no case here expects as a real position.
struct FakeOverlay : Overlay {
    bool shown = true;
    int presses = 0, releases = 0;
    glm::vec2 lastPos{-1.0f};
    bool visible() const override { return shown; }
    void Draw(OverlayPainter&) override {}
    bool OnPointer(glm::vec2 p, bool pressed, bool released) override {
        lastPos = p;
        presses += pressed;
        releases += released;
        return true;
    }
};

// A 1920x1080 window, so canvas units equal pixels; canvas (0, 0) is the window centre here
// because children of the canvas are anchored at its middle by default.
class UiTest : public ::testing::Test {
protected:
    Engine e{EngineOptions{}};
    // Not owned here: the engine holds its root objects, and this stays valid because no case
    // destroys it.
    GameObject* canvas = nullptr;

    void SetUp() override {
        canvas = e.CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
    }

    // A null parent means the fixture's canvas. pos is the offset from the anchor point, which is
    // the parent's middle until a case changes the anchors, with Y pointing up.
    GameObject* Box(const char* name, GameObject* parent, glm::vec2 pos, glm::vec2 size) {
        GameObject* o = e.CreateObject(name, parent ? parent : canvas);
        o->AddComponent<RectTransform>()->sizeDelta = size;
        o->transform().localPosition = glm::vec3(pos, 0.0f);
        return o;
    }
    // The Image is what a raycast hits; the button then gets the click through it. The button is
    // 200x100, so it reaches 100 to each side of pos and 50 up and down. The listener stores the
    // clicks pointer, so the counter must live as long as the button can be clicked; two buttons
    // may share one counter.
    Button* MakeButton(const char* name, GameObject* parent, glm::vec2 pos, int* clicks) {
        GameObject* o = Box(name, parent, pos, {200, 100});
        o->AddComponent<Image>();
        auto* b = o->AddComponent<Button>();
        b->AddListener([clicks] { ++*clicks; });
        return b;
    }
    // Turns an offset from the canvas centre into window pixels, so (-300, 0) becomes (660, 540).
    // It holds only for a 1920x1080 window; cases that resize the window write pixels directly.
    static glm::vec2 W(glm::vec2 centred) { return {960.0f + centred.x, 540.0f - centred.y}; }

    // Press and release go into separate frames, so the pressed state is seen for one whole frame
    // before the click.
    void Tap(glm::vec2 window, int id = Input::kMousePointer) {
        e.input().PointerDown(id, window);
        e.Frame(kDt);
        e.input().PointerUp(id, window);
        e.Frame(kDt);
    }
};

TEST_F(UiTest, RectFollowsAnchorsPivotAndInheritedScale) {
    GameObject* panel = Box("Panel", nullptr, {100, 50}, {400, 200});
    // Scale grows the panel around its pivot, here its middle: 400x200 becomes 800x400 about
    // (1060, 590), which gives x from 660 to 1460 and y from 390 to 790.
    panel->transform().localScale = {2, 2, 1};
    GameObject* child = Box("Child", panel, {0, 0}, {-20, -20});
    auto* crt = child->GetComponent<RectTransform>();
    crt->anchorMin = {0, 0};
    crt->anchorMax = {1, 1};
    // Anchor and pivot both move to the top left below, so (10, -10) becomes an inset from the
    // panel's top left corner. The inset doubles to 20 and the size to 100 with the parent's
    // scale, so the rect starts at (680, 670).
    GameObject* corner = Box("Corner", panel, {10, -10}, {50, 50});
    auto* k = corner->GetComponent<RectTransform>();
    k->anchorMin = k->anchorMax = {0, 1};
    k->pivot = {0, 1};

    glm::vec2 win{1920, 1080};
    UiRect p = panel->GetComponent<RectTransform>()->RectInCanvas(win);
    EXPECT_EQ(p.min, glm::vec2(960 + 100 - 400, 540 + 50 - 200));
    EXPECT_EQ(p.max, glm::vec2(960 + 100 + 400, 540 + 50 + 200));
    // Stretched with a -20 inset: 380x180 local, doubled by the parent's scale.
    EXPECT_EQ(crt->RectInCanvas(win).size(), glm::vec2(760, 360));
    UiRect c = k->RectInCanvas(win);
    EXPECT_EQ(c.min, glm::vec2(p.min.x + 20, p.max.y - 20 - 100));
    EXPECT_EQ(c.size(), glm::vec2(100, 100));

    // Window pixels: Y flips, and a 4K window doubles everything.
    UiRect s = panel->GetComponent<RectTransform>()->RectOnScreen({3840, 2160});
    // The flip swaps the edges: the canvas's upper edge, 790, becomes the smaller window Y, 2160 -
    // 1580 = 580.
    EXPECT_EQ(s.min, glm::vec2(p.min.x * 2, 2160 - p.max.y * 2));
    EXPECT_EQ(s.max, glm::vec2(p.max.x * 2, 2160 - p.min.y * 2));
}

TEST_F(UiTest, CanvasGrowsAlongTheLongerSide) {
    // The expected factor is the smaller of width / 1920 and height / 1080, so the reference area
    // always fits and the other axis gains room. For 1080x1080 that is min(0.5625, 1), and 1080 /
    // 0.5625 gives 1920 units both ways.
    struct Case {
        glm::vec2 window;
        float factor;
        glm::vec2 canvas;
    } cases[] = {{{1920, 1080}, 1.0f, {1920, 1080}},
                 {{1280, 720}, 2.0f / 3.0f, {1920, 1080}},
                 {{2560, 1080}, 1.0f, {2560, 1080}},
                 {{1080, 1080}, 0.5625f, {1920, 1920}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.window.x << "x" << c.window.y);
        EXPECT_FLOAT_EQ(CanvasScaleFactor(c.window), c.factor);
        EXPECT_NEAR(CanvasSize(c.window).x, c.canvas.x, 1e-2);
        EXPECT_NEAR(CanvasSize(c.window).y, c.canvas.y, 1e-2);
    }
    // The reference area is centred for overlays: a 2560-wide window has 320 px on each side.
    EXPECT_EQ(WindowToOverlay({420, 50}, {2560, 1080}), glm::vec2(100, 50));
    // The same pair of points the other way round: the two conversions must undo each other.
    EXPECT_EQ(OverlayToWindow({100, 50}, {2560, 1080}), glm::vec2(420, 50));
}

TEST_F(UiTest, RaycastPicksTopmostTargetAcrossCanvasesAndSiblings) {
    GameObject* back = Box("Back", nullptr, {0, 0}, {400, 400});
    auto* backImg = back->AddComponent<Image>();
    GameObject* front = Box("Front", nullptr, {100, 0}, {200, 200});
    auto* frontImg = front->AddComponent<Image>();
    GameObject* label = Box("Label", front, {0, 0}, {200, 200});
    label->AddComponent<Text>();  // not a raycast target by default: does not block
    // Front covers x from 0 to 200 and Back from -200 to 200, so both lie under this point and the
    // later sibling wins. At -150 only Back is left, and at 500 nothing is hit.
    EXPECT_EQ(e.ui().Raycast(W({100, 0})), frontImg);
    EXPECT_EQ(e.ui().Raycast(W({-150, 0})), backImg);
    EXPECT_EQ(e.ui().Raycast(W({500, 0})), nullptr);

    // A canvas created earlier but with a higher sorting order is drawn above.
    GameObject* top = e.CreateObject("TopCanvas");
    top->AddComponent<Canvas>()->sortingOrder = 5;
    GameObject* popup = Box("Popup", top, {0, 0}, {100, 100});
    auto* popupImg = popup->AddComponent<Image>();
    GameObject* later = e.CreateObject("LaterCanvas");
    later->AddComponent<Canvas>();
    // Large enough to cover Back and Front at the centre, so the next hit shows that sorting order
    // counts before creation order.
    Box("Cover", later, {0, 0}, {1000, 1000})->AddComponent<Image>();
    EXPECT_EQ(e.ui().Raycast(W({0, 0})), popupImg);

    popupImg->raycastTarget = false;
    // With the popup no longer a target the ray passes through it. The two remaining canvases have
    // equal sorting orders, and the one created later is on top.
    EXPECT_EQ(e.ui().Raycast(W({0, 0}))->gameObject().name, "Cover");
}

// The canvases are looked up once and kept until the tree changes: every kind of change must
// show in the next frame's drawing order.
TEST_F(UiTest, CanvasDrawOrderFollowsEveryChangeToTheTree) {
    // Asks for the list afresh on each call and without a frame in between, so a kept list that
    // missed a change would give the old names. Each name is followed by a space, hence the
    // trailing space in the expected strings.
    auto order = [&] {
        std::string names;
        for (Canvas* c : RootCanvasesInDrawOrder(e)) names += c->gameObject().name + " ";
        return names;
    };
    GameObject* a = e.CreateObject("A");
    a->AddComponent<Canvas>()->sortingOrder = 2;
    GameObject* b = e.CreateObject("B");
    b->AddComponent<Canvas>()->sortingOrder = 1;
    b->SetActive(false);
    EXPECT_EQ(order(), "Canvas A ");
    b->SetActive(true);
    EXPECT_EQ(order(), "Canvas B A ");
    GameObject* c = e.CreateObject("C");
    EXPECT_EQ(order(), "Canvas B A ");
    c->AddComponent<Canvas>()->sortingOrder = 3;
    EXPECT_EQ(order(), "Canvas B A C ");
    // Under A it is a nested canvas, no longer a root one, so it leaves the list although it is
    // still active and enabled.
    c->SetParent(a);
    EXPECT_EQ(order(), "Canvas B A ");
    c->SetParent(nullptr);
    EXPECT_EQ(order(), "Canvas B A C ");
    // Leaves the list at once, even though the object itself is only removed in a later frame.
    e.Destroy(b);
    EXPECT_EQ(order(), "Canvas A C ");
    a->GetComponent<Canvas>()->SetEnabled(false);
    // Written straight to a field, with nothing added, moved or removed in the tree, so the order
    // has to follow the current value. -1 puts C before the first canvas, which kept its default.
    c->GetComponent<Canvas>()->sortingOrder = -1;
    EXPECT_EQ(order(), "C Canvas ");
    e.Frame(kDt);  // B's object goes for good
    EXPECT_EQ(order(), "C Canvas ");
    e.Destroy(c);
    e.Frame(kDt);
    EXPECT_EQ(order(), "Canvas ");
}

TEST_F(UiTest, ButtonIsNotClickedWhenHiddenCoveredOrDisabled) {
    // OnlyZScale is the odd one out: a button flattened along Z keeps its full width and height on
    // screen, so it must stay visible and clickable. The other scale cases bring at least one
    // screen axis to zero.
    enum class Hide { None, OwnScale, ParentScale, OnlyZScale, Inactive, ParentInactive, Covered, NotInteractable, CanvasOff, PageOffScreen };
    struct Case {
        Hide hide;
        int expected;
    } cases[] = {{Hide::None, 1},        {Hide::OwnScale, 0},        {Hide::ParentScale, 0},
                 {Hide::OnlyZScale, 1},  {Hide::Inactive, 0},        {Hide::ParentInactive, 0},
                 {Hide::Covered, 0},     {Hide::NotInteractable, 0}, {Hide::CanvasOff, 0},
                 {Hide::PageOffScreen, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.hide));
        int clicks = 0;
        GameObject* page = Box("Page", nullptr, {0, 0}, {0, 0});
        auto* prt = page->GetComponent<RectTransform>();
        // Stretched over the whole canvas with no inset, so moving, scaling or deactivating the
        // page acts on everything the button inherits.
        prt->anchorMin = {0, 0};
        prt->anchorMax = {1, 1};
        Button* b = MakeButton("Play", page, {0, 0}, &clicks);
        switch (c.hide) {
        case Hide::None: break;
        case Hide::OwnScale: b->transform().localScale = glm::vec3(0.0f); break;
        case Hide::ParentScale: page->transform().localScale = {1, 0, 1}; break;
        case Hide::OnlyZScale: b->transform().localScale = {1, 1, 0}; break;
        case Hide::Inactive: b->gameObject().SetActive(false); break;
        case Hide::ParentInactive: page->SetActive(false); break;
        // Added after the page, so it is drawn above it, and its 50x50 area lies exactly where the
        // tap lands.
        case Hide::Covered: Box("Blocker", nullptr, {0, 0}, {50, 50})->AddComponent<Image>(); break;
        case Hide::NotInteractable: b->interactable = false; break;
        case Hide::CanvasOff: canvas->GetComponent<Canvas>()->SetEnabled(false); break;
        case Hide::PageOffScreen: page->transform().localPosition.x = -4000; break;
        }
        Tap(W({0, 0}));
        EXPECT_EQ(clicks, c.expected);
        bool listed = false;
        for (Button* v : e.ui().VisibleButtons()) listed |= v == b;
        // Being listed is about being on screen, not about being clickable: a covered button and
        // one that is not interactable are both listed, yet neither gets the click.
        bool expectListed = c.hide == Hide::None || c.hide == Hide::OnlyZScale || c.hide == Hide::Covered ||
                            c.hide == Hide::NotInteractable;
        EXPECT_EQ(listed, expectListed);
        // Reachable asks whether a pointer would hit the button, so a button that is not
        // interactable still counts as reachable, while a covered one does not.
        EXPECT_EQ(e.ui().Reachable(*b), c.expected == 1 || c.hide == Hide::NotInteractable);

        canvas->GetComponent<Canvas>()->SetEnabled(true);
        for (auto& r : e.roots())
            if (r.get() != canvas) e.Destroy(r.get());
        // Takes the button along with the page, and the frame finishes the removal. The button's
        // listener points at this round's clicks, so it must be gone before the next round starts.
        e.Destroy(page);
        e.Frame(kDt);
    }
}

TEST_F(UiTest, ClickNeedsPressAndReleaseOverTheSameButton) {
    int a = 0, b = 0;
    MakeButton("A", nullptr, {-300, 0}, &a);
    MakeButton("B", nullptr, {300, 0}, &b);

    e.input().PointerDown(0, W({-300, 0}));
    e.Frame(kDt);
    e.input().PointerUp(0, W({300, 0}));
    e.Frame(kDt);
    EXPECT_EQ(a + b, 0);

    // Sliding off and back before letting go still counts.
    e.input().PointerDown(0, W({-300, 0}));
    e.Frame(kDt);
    // (0, 300) lies over neither button, so the frame in between really sees the pointer off A,
    // which covers x from -400 to -200.
    e.input().PointerMove(0, W({0, 300}));
    e.Frame(kDt);
    EXPECT_EQ(a, 0);
    e.input().PointerUp(0, W({-290, 10}));
    e.Frame(kDt);
    EXPECT_EQ(a, 1);

    // Down and up fed for the same frame (a script's tap) is one click, and a release with no
    // press before it is none.
    e.input().PointerDown(0, W({300, 0}));
    e.input().PointerUp(0, W({300, 0}));
    e.Frame(kDt);
    e.input().PointerUp(0, W({300, 0}));
    e.Frame(kDt);
    EXPECT_EQ(b, 1);
}

TEST_F(UiTest, ClickRunsSceneBindingsThenCodeHandlers) {
    GameObject* target = e.CreateObject("Target");
    int clicks = 0;
    Button* b = MakeButton("Hide", nullptr, {0, 0}, &clicks);
    // Does what a scene file's binding would: calls SetActive(false) on the target object by
    // handler name.
    ClickBinding hide;
    hide.target = target;
    hide.targetPath = "Target";
    hide.component = "GameObject";
    hide.handler = "SetActive";
    hide.arg.kind = HandlerArg::Kind::Bool;
    hide.arg.b = false;
    b->onClick.push_back(hide);
    bool seenInactive = false;
    // Reads the target's state while the handlers are running, so it is true only if the binding
    // has already been run.
    b->AddListener([&] { seenInactive = !target->activeSelf(); });
    Tap(W({0, 0}));
    EXPECT_TRUE(seenInactive);
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiTest, ButtonTintFollowsPointerAndInteractable) {
    int clicks = 0;
    Button* b = MakeButton("B", nullptr, {0, 0}, &clicks);
    Image& img = *b->gameObject().GetComponent<Image>();
    // Green at one half makes DrawColor's product visible: it must be colour times tint, and the
    // tint alone must not overwrite the colour.
    img.color = {1, 0.5f, 1, 1};
    e.Frame(kDt);
    EXPECT_EQ(img.tint, b->normalColor);
    e.input().PointerMove(0, W({0, 0}));
    e.Frame(kDt);
    EXPECT_EQ(img.tint, b->highlightedColor);
    e.input().PointerDown(0, W({0, 0}));
    e.Frame(kDt);
    EXPECT_EQ(img.tint, b->pressedColor);
    EXPECT_EQ(img.DrawColor().g, 0.5f * b->pressedColor.g);
    e.input().PointerUp(0, W({0, 0}));
    // Set before the frame that handles the release, with the pointer still over the button: the
    // disabled tint must win over the highlighted one.
    b->interactable = false;
    e.Frame(kDt);
    EXPECT_EQ(img.tint, b->disabledColor);
}

TEST_F(UiTest, FillAmountStaysWithinZeroAndOne) {
    Image* img = Box("Bar", nullptr, {0, 0}, {100, 10})->AddComponent<Image>();
    // NaN needs its own row because it compares false with everything, so a plain clamp could let
    // it through; here it must come out as 0.
    struct Case {
        float in, out;
    } cases[] = {{-0.5f, 0.0f}, {0.25f, 0.25f}, {1.0f, 1.0f}, {7.0f, 1.0f},
                 {std::numeric_limits<float>::quiet_NaN(), 0.0f}, {std::numeric_limits<float>::infinity(), 1.0f}};
    for (const Case& c : cases) {
        img->SetFillAmount(c.in);
        EXPECT_EQ(img->fillAmount(), c.out) << c.in;
    }
    // The scene value goes through the same clamp.
    struct NoPaths : LoadContext {
        void DeferObject(const std::string&, std::function<void(GameObject&)>) override {}
        const std::string& fileName() const override { return name; }
        std::string name = "test";
    } ctx;
    // Goes through the registered field's loader instead of the setter, so 3.5 must come out as 1
    // here too.
    const FieldInfo* f = ComponentRegistry::Global().Find("Image")->FindField("fillAmount");
    ASSERT_NE(f, nullptr);
    f->load(*img, Json(3.5), ctx);
    EXPECT_EQ(img->fillAmount(), 1.0f);
}

TEST_F(UiTest, VisibleOverlayTakesThePointer) {
    int clicks = 0;
    MakeButton("B", nullptr, {0, 0}, &clicks);
    FakeOverlay overlay;
    e.AddOverlay(&overlay);
    e.input().SetWindowSize(2560, 1080);
    // 2560 wide: the 1920 reference area starts 320 px in; the button still sits mid-window.
    Tap({1280, 540});
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(overlay.presses, 1);
    EXPECT_EQ(overlay.releases, 1);
    EXPECT_EQ(overlay.lastPos, glm::vec2(960, 540));

    overlay.shown = false;
    Tap({1280, 540});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(overlay.presses, 1);
    // The engine was given a pointer to a local and outlives it, so the overlay has to be taken
    // out before the function returns.
    e.RemoveOverlay(&overlay);
}

TEST_F(UiTest, TwoFingersHoldTwoControls) {
    GameObject* left = Box("SteerLeft", nullptr, {-600, -300}, {200, 200});
    left->AddComponent<Image>();
    auto* leftPedal = left->AddComponent<Pedal>();
    GameObject* gas = Box("Accelerate", nullptr, {600, -300}, {200, 200});
    GameObject* icon = Box("Icon", gas, {0, 0}, {100, 100});
    icon->AddComponent<Image>();  // the hit lands on the icon; the pedal on its parent gets it
    auto* gasPedal = gas->AddComponent<Pedal>();

    e.input().PointerDown(1, W({-600, -300}));
    e.Frame(kDt);
    e.input().PointerDown(2, W({600, -300}));
    // Several held frames, after which each pedal must still have been told of its press only
    // once.
    for (int i = 0; i < 5; ++i) e.Frame(kDt);
    EXPECT_TRUE(e.ui().IsHeld(*left));
    EXPECT_TRUE(e.ui().IsHeld(*gas));
    EXPECT_EQ(leftPedal->downs, 1);
    EXPECT_EQ(gasPedal->downs, 1);
    EXPECT_EQ(e.input().primary()->id, 1);

    // The first finger slides off its control and lifts: only it lets go.
    e.input().PointerMove(1, W({0, 0}));
    e.Frame(kDt);
    e.input().PointerUp(1, W({0, 0}));
    e.Frame(kDt);
    // The release goes to the control that took the press, though the finger is no longer over it,
    // and it arrives once in total for sliding off and lifting.
    EXPECT_EQ(leftPedal->ups, 1);
    EXPECT_FALSE(e.ui().IsHeld(*left));
    EXPECT_TRUE(e.ui().IsHeld(*gas));
    EXPECT_EQ(gasPedal->ups, 0);
    // The lifted finger is primary for its release frame only.
    EXPECT_EQ(e.input().primary()->id, 1);
    e.Frame(kDt);
    EXPECT_EQ(e.input().primary()->id, 2);
    EXPECT_TRUE(e.input().pointerHeld());
}

TEST_F(UiTest, TriggerZoneEntryFiresOncePerEntryOnBothObjects) {
    GameObject* zone = Box("Zone", nullptr, {0, 0}, {200, 200});
    zone->AddComponent<BoxCollider2D>()->isTrigger = true;
    // Both objects get a counter because an entry is reported to both sides, even though only the
    // zone is a trigger.
    auto* zoneCounter = zone->AddComponent<EntryCounter>();
    GameObject* tile = Box("Tile", nullptr, {-1000, 0}, {100, 100});
    auto* tileCollider = tile->AddComponent<BoxCollider2D>();
    auto* tileCounter = tile->AddComponent<EntryCounter>();

    e.Frame(kDt);
    EXPECT_EQ(zoneCounter->entries, 0);
    // The tile now covers x from -150 to -50 and the zone begins at -100. Staying there for four
    // frames must count as a single entry.
    tile->transform().localPosition.x = -100;  // edges overlap by 50
    for (int i = 0; i < 4; ++i) e.Frame(kDt);
    EXPECT_EQ(zoneCounter->entries, 1);
    EXPECT_EQ(tileCounter->entries, 1);
    EXPECT_EQ(zoneCounter->last, tileCollider);

    // At 400 the tile's left edge is at 350, well clear of the zone's 100. The frame there is
    // needed: without it the move back would look like one unbroken stay and no second entry would
    // fire.
    tile->transform().localPosition.x = 400;
    e.Frame(kDt);
    tile->transform().localPosition.x = 0;
    e.Frame(kDt);
    EXPECT_EQ(zoneCounter->entries, 2);

    // Shrinking to nothing leaves the zone; two solid colliders never trigger.
    tile->transform().localScale = {0, 0, 1};
    e.Frame(kDt);
    // The frame before this lets the zone notice the tile has gone, so its return at full size
    // would count as a new entry if either collider were still a trigger.
    zone->GetComponent<BoxCollider2D>()->isTrigger = false;
    tile->transform().localScale = {1, 1, 1};
    e.Frame(kDt);
    EXPECT_EQ(zoneCounter->entries, 2);
}

TEST_F(UiTest, GridLaysOutActiveChildrenRowByRow) {
    GameObject* grid = Box("Grid", nullptr, {0, 0}, {1000, 800});
    auto* g = grid->AddComponent<GridLayout>();
    g->cellSize = {200, 100};
    g->spacing = {10, 20};
    g->padding = {30, 0, 40, 0};
    g->constraint = GridLayout::Constraint::FixedColumnCount;
    g->constraintCount = 3;
    std::vector<GameObject*> tiles;
    // Placed far off and 1x1 in size, so the positions and sizes checked below can only come from
    // the layout.
    for (int i = 0; i < 5; ++i) tiles.push_back(Box("Tile", grid, {999, 999}, {1, 1}));
    tiles[1]->SetActive(false);
    g->Rebuild();

    glm::vec2 win{1920, 1080};
    UiRect gr = grid->GetComponent<RectTransform>()->RectInCanvas(win);
    // Measures from the grid's top left corner with Y down, the direction in which rows are
    // filled, and checks the cell size on the way.
    auto topLeft = [&](GameObject* t) {
        UiRect r = t->GetComponent<RectTransform>()->RectInCanvas(win);
        EXPECT_EQ(r.size(), glm::vec2(200, 100));
        return glm::vec2(r.min.x - gr.min.x, gr.max.y - r.max.y);
    };
    // The inactive tile takes no cell, so tiles 0, 2 and 3 fill the first row at x = 30, 240 and
    // 450, a step of 200 + 10. Tile 4 starts the second row at y = 40 + 100 + 20 = 160.
    EXPECT_EQ(topLeft(tiles[0]), glm::vec2(30, 40));
    EXPECT_EQ(topLeft(tiles[2]), glm::vec2(240, 40));
    EXPECT_EQ(topLeft(tiles[3]), glm::vec2(450, 40));
    EXPECT_EQ(topLeft(tiles[4]), glm::vec2(30, 160));

    // Flexible: as many columns as fit in the inner width (970 / 210 -> 4).
    g->constraint = GridLayout::Constraint::Flexible;
    // Nine cells in four columns need three rows, the last one partly filled. With no cells there
    // are no rows, and a width too small for one cell still gives one column, never zero.
    EXPECT_EQ(g->GridSize(9, 970.0f), glm::ivec2(4, 3));
    EXPECT_EQ(g->GridSize(0, 970.0f).y, 0);
    EXPECT_EQ(g->GridSize(3, 5.0f), glm::ivec2(1, 3));

    // fitContent sizes the height to the rows, as a scroll view's content needs; and the layout
    // also runs by itself every frame.
    g->fitContent = true;
    // Five active tiles in four columns make two rows. The height becomes the top padding, two
    // cells and one gap: 40 + 200 + 20 = 260.
    tiles[1]->SetActive(true);
    e.Frame(kDt);
    EXPECT_EQ(grid->GetComponent<RectTransform>()->RectInCanvas(win).size().y, 40 + 2 * 100 + 20);
}

TEST_F(UiTest, ScrollViewDragsWithinBoundsAndCancelsTheClick) {
    GameObject* view = Box("Scroll", nullptr, {0, 0}, {400, 300});
    view->AddComponent<Image>();
    auto* sv = view->AddComponent<ScrollView>();
    GameObject* content = Box("Content", view, {0, 0}, {400, 600});
    auto* crt = content->GetComponent<RectTransform>();
    // Hangs the content from the middle of the viewport's top edge, so its anchored Y is the
    // distance scrolled: 0 at the top and 600 - 300 = 300 at the end.
    crt->anchorMin = crt->anchorMax = crt->pivot = {0.5f, 1.0f};
    sv->content = crt;
    // Content centre starts 150 below the window centre; the viewport shows its top 300 units.
    int clicks = 0;
    // The content's middle is at canvas Y -150, so Item sits at 0 and Hidden at -350, while the
    // viewport ends at -150.
    MakeButton("Item", content, {0, 150}, &clicks);
    MakeButton("Hidden", content, {0, -200}, &clicks);
    e.Frame(kDt);
    EXPECT_FLOAT_EQ(sv->normalizedPosition().y, 1.0f);
    ASSERT_EQ(e.ui().VisibleButtons().size(), 1u);
    EXPECT_EQ(e.ui().VisibleButtons()[0]->gameObject().name, "Item");
    Tap(W({0, -350}));  // where "Hidden" is drawn, but outside the viewport
    EXPECT_EQ(clicks, 0);

    // Dragging up by 100 from the item moves the content with it; the release, still over the
    // item, is no click.
    e.input().PointerDown(0, W({0, 20}));
    e.Frame(kDt);
    // The content follows by 100, so Item now covers Y from 50 to 150 and the pointer at 120 is
    // still on it. Only the drag can be what cancels the click.
    e.input().PointerMove(0, W({0, 120}));
    e.Frame(kDt);
    e.input().PointerUp(0, W({0, 120}));
    e.Frame(kDt);
    EXPECT_EQ(clicks, 0);
    EXPECT_FLOAT_EQ(crt->anchoredPosition().y, 100.0f);

    e.input().MouseWheel(-100);  // far past the end: clamped at the bottom
    e.input().PointerMove(0, W({0, 0}));
    e.Frame(kDt);
    EXPECT_FLOAT_EQ(crt->anchoredPosition().y, 300.0f);
    EXPECT_FLOAT_EQ(sv->normalizedPosition().y, 0.0f);
    ASSERT_EQ(e.ui().VisibleButtons().size(), 1u);
    EXPECT_EQ(e.ui().VisibleButtons()[0]->gameObject().name, "Hidden");
    // At the end of the scroll Hidden covers Y from -100 to 0, so this tap lands exactly on its
    // upper edge, which has to count as inside. Item has moved up to 250 and is outside the
    // viewport.
    Tap(W({0, 0}));
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiTest, InputTracksKeysAxesAndThisFrameFlags) {
    Input& in = e.input();
    in.KeyDown("Left");
    in.PointerDown(0, {100, 100});
    e.Frame(kDt);
    EXPECT_TRUE(in.GetKeyDown("Left"));
    EXPECT_TRUE(in.GetKey("Left"));
    EXPECT_TRUE(in.pointerPressedThisFrame());
    // Both moves belong to one frame and add up to (50, -20) pixels. The axes report a tenth of
    // that with Y turned upwards, so 5 and 2, and go back to 0 in a frame without movement.
    in.PointerMove(0, {130, 90});
    in.PointerMove(0, {150, 80});
    e.Frame(kDt);
    EXPECT_FALSE(in.GetKeyDown("Left"));
    EXPECT_TRUE(in.GetKey("Left"));
    EXPECT_TRUE(in.pointerHeld());
    EXPECT_FLOAT_EQ(in.pointerAxisX(), 5.0f);
    EXPECT_FLOAT_EQ(in.pointerAxisY(), 2.0f);
    in.KeyUp("Left");
    // Out of range on purpose: a stick axis is held to -1 at the low end, while a trigger has no
    // negative side and stops at 0.
    in.SetControllerAxis("LeftX", -3.0f);
    in.SetControllerAxis("RightTrigger", -1.0f);
    in.SetControllerButton("A", true);
    e.Frame(kDt);
    EXPECT_TRUE(in.GetKeyUp("Left"));
    EXPECT_FALSE(in.GetKey("Left"));
    EXPECT_FLOAT_EQ(in.pointerAxisX(), 0.0f);
    EXPECT_FLOAT_EQ(in.controllerAxis("LeftX"), -1.0f);
    EXPECT_FLOAT_EQ(in.controllerAxis("RightTrigger"), 0.0f);
    EXPECT_TRUE(in.controllerButtonDown("A"));
    // The pointer and controller button are still down here, and letting go this way must show up
    // as ordinary releases in the next frame.
    in.ReleaseAll();
    e.Frame(kDt);
    EXPECT_TRUE(in.pointerReleasedThisFrame());
    EXPECT_TRUE(in.controllerButtonUp("A"));
}

TEST_F(UiTest, ScreenCenterIsInWindowPixels) {
    int clicks = 0;
    Button* b = MakeButton("B", nullptr, {300, 200}, &clicks);
    e.input().SetWindowSize(960, 540);
    // At half the reference size the canvas point (960 + 300, 540 - 200), counted from the top, is
    // halved to (630, 170). The tap that follows proves that the reported centre can be fed
    // straight back as pointer input.
    EXPECT_EQ(e.ui().ScreenCenter(*b->gameObject().GetComponent<RectTransform>()), glm::vec2(630, 170));
    Tap({630, 170});
    EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace sky
