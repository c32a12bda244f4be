/*
 * Drives a bare engine through hand-counted frames and checks when component hooks, coroutines and
 * delayed calls run. Probes push their hook names through a global pointer into the running
 * fixture's list, so a test can compare the exact order of calls across several objects.
 * Sequencers instead note the frame number at which a coroutine begins and ends. Trees are built
 * detached and then adopted, or built live, where adding a component wakes it at once; a probe's
 * label therefore has to be set before it wakes if its entries are to carry a name.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/platform/Log.h"
#include "engine/time/Task.h"

using namespace sky;

namespace {

std::vector<std::string>* g_events = nullptr;

// Records its lifecycle calls as "name:Hook".
class Probe : public Component {
public:
    std::string label;
    void Awake() override { Rec("Awake"); }
    void OnEnable() override { Rec("OnEnable"); }
    void Start() override { Rec("Start"); }
    void Update() override { ++updates; }
    void OnDisable() override { Rec("OnDisable"); }
    void OnDestroy() override { Rec("OnDestroy"); }
    int updates = 0;

private:
    void Rec(const char* hook) {
        // The pointer is null once TearDown has run, while the engine is still to be destroyed
        // with the fixture, so a hook that runs that late records nothing.
        if (g_events) g_events->push_back(label + ":" + hook);
    }
};

// A singleton in the game's style: the first copy survives loads, a later one destroys itself.
class Single : public Component {
public:
    // Static, so it outlasts a single test's engine; the test that uses it resets it at both ends,
    // or a leftover reference could decide which copy counts as the first.
    static inline Ref<Single> instance;
    bool started = false;
    void Awake() override {
        if (!instance) {
            instance = this;
            gameObject().DontDestroyOnLoad();
        } else if (instance.get() != this) {
            // The object stays valid until the frame ends, so returning from Awake into
            // AddComponent, and the caller reading destroying() afterwards, still touch a live
            // object.
            engine().Destroy(&gameObject());
        }
    }
    void Start() override { started = true; }
};

struct EngineTest : ::testing::Test {
    // Declared before the engine, so it is destroyed after it.
    std::vector<std::string> events;
    Engine engine{EngineOptions{}};
    void SetUp() override { g_events = &events; }
    void TearDown() override { g_events = nullptr; }
    // Advances n frames of dt seconds each; at the default step 60 calls make one second, which
    // the frame counts in the timing tests rely on.
    void Frames(int n, double dt = 1.0 / 60.0) {
        for (int i = 0; i < n; ++i) engine.Frame(dt);
    }
};

}  // namespace

TEST_F(EngineTest, LifecycleOrderAndStartAfterWholeTreeExists) {
    auto root = std::make_unique<GameObject>(engine, "root");
    auto* a = root->AddComponent<Probe>();
    a->label = "a";
    auto child = std::make_unique<GameObject>(engine, "child");
    auto* b = child->AddComponent<Probe>();
    b->label = "b";
    root->AttachChildDetached(std::move(child));
    engine.Adopt(std::move(root));
    EXPECT_EQ(events, (std::vector<std::string>{"a:Awake", "a:OnEnable", "b:Awake", "b:OnEnable"}));
    // Start is held back until this first frame, when both objects have been woken. The four
    // entries so far become six, and Update follows Start within the same frame, so updates is
    // already 1.
    Frames(1);
    EXPECT_EQ(events.size(), 6u);
    EXPECT_EQ(events[4], "a:Start");
    EXPECT_EQ(events[5], "b:Start");
    EXPECT_EQ(a->updates, 1);
}

// Records, when it wakes, whether the object's child "part" is already in place.
class SeesPart : public Component {
public:
    bool sawPart = false;
    void Awake() override { sawPart = gameObject().Find("part") != nullptr; }
};

TEST_F(EngineTest, TreeAdoptedIntoALiveObjectBecomesItsComponentsAndChildren) {
    auto* level = engine.CreateObject("level");
    level->AddComponent<Probe>()->label = "own";
    // The probe on the live level woke inside AddComponent, before its label was set. Clearing
    // drops those unnamed entries and leaves only what the adoption causes.
    events.clear();
    auto tree = std::make_unique<GameObject>(engine, "file");
    auto* r = tree->AddComponent<Probe>();
    r->label = "r";
    auto* sees = tree->AddComponent<SeesPart>();
    auto part = std::make_unique<GameObject>(engine, "part");
    auto* c = part->AddComponent<Probe>();
    c->label = "c";
    auto off = std::make_unique<GameObject>(engine, "off");
    off->SetActiveSelfDetached(false);
    off->AddComponent<Probe>()->label = "o";
    tree->AttachChildDetached(std::move(part));
    tree->AttachChildDetached(std::move(off));

    // The root's components move onto level and its children become level's children, while the
    // "file" object itself does not appear among them: childCount is 2, part and off. Pointers to
    // the moved components stay good, and "o" records nothing because its object is inactive.
    engine.AdoptInto(std::move(tree), *level);
    EXPECT_EQ(events, (std::vector<std::string>{"r:Awake", "r:OnEnable", "c:Awake", "c:OnEnable"}));
    EXPECT_TRUE(sees->sawPart) << "the children are in place before the root's components wake";
    EXPECT_EQ(&r->gameObject(), level);
    EXPECT_EQ(level->GetComponent<SeesPart>(), sees);
    ASSERT_EQ(level->childCount(), 2);
    EXPECT_EQ(level->FindPath("part")->parent(), level);
    EXPECT_TRUE(level->Find("part")->activeInHierarchy());
    EXPECT_FALSE(level->Find("off")->activeInHierarchy());
    Frames(1);
    EXPECT_EQ(events.back(), "c:Start");
    EXPECT_EQ(c->updates, 1);
    engine.Destroy(level);
    // OnDestroy comes at the end of the next frame, so clearing here loses none. The counts of
    // exactly 1 would catch an adopted component being torn down twice or not at all.
    events.clear();
    Frames(1);
    EXPECT_EQ(std::count(events.begin(), events.end(), "c:OnDestroy"), 1);
    EXPECT_EQ(std::count(events.begin(), events.end(), "r:OnDestroy"), 1);
}

TEST_F(EngineTest, InactiveObjectAwakesWhenFirstActivated) {
    auto* obj = engine.CreateObject("late");
    // Deactivated before the probe is added, which postpones Awake and leaves time to set the
    // label.
    obj->SetActive(false);
    auto* p = obj->AddComponent<Probe>();
    p->label = "p";
    EXPECT_TRUE(events.empty());
    obj->SetActive(true);  // usable on the next line
    EXPECT_EQ(events, (std::vector<std::string>{"p:Awake", "p:OnEnable"}));
    obj->SetActive(false);
    EXPECT_EQ(events.back(), "p:OnDisable");
}

TEST_F(EngineTest, CopyDestroyedInAwakeGetsNoStartAndSingletonSurvivesLoad) {
    Single::instance.reset();
    auto* first = engine.CreateObject("first")->AddComponent<Single>();
    auto* secondObj = engine.CreateObject("second");
    auto* second = secondObj->AddComponent<Single>();
    // Refs are taken because the raw pointers dangle once the frame has ended; a Ref can still be
    // tested then.
    Ref<Single> secondRef(second);
    Ref<GameObject> gone(secondObj);
    EXPECT_TRUE(secondObj->destroying());
    Frames(1);
    EXPECT_TRUE(first->started);
    EXPECT_FALSE(secondRef);  // no Start ran before it went
    EXPECT_FALSE(gone);  // destroyed at the end of the frame
    EXPECT_TRUE(first->gameObject().persistent());
    Single::instance.reset();
}

TEST_F(EngineTest, RefReadsEmptyAfterDestroyAtEndOfFrame) {
    auto* obj = engine.CreateObject("x");
    auto* p = obj->AddComponent<Probe>();
    p->label = "x";
    Ref<GameObject> ro(obj);
    Ref<Probe> rp(p);
    engine.Destroy(obj);
    EXPECT_TRUE(ro);  // still there until the frame ends
    EXPECT_TRUE(obj->destroying());
    Frames(1);
    EXPECT_FALSE(ro);
    EXPECT_FALSE(rp);
    EXPECT_EQ(events.back(), "x:OnDestroy");
}

TEST_F(EngineTest, ReparentKeepsWorldPose) {
    auto* a = engine.CreateObject("a");
    a->transform().localPosition = {10, 0, 0};
    a->transform().localScale = {2, 2, 2};
    auto* b = engine.CreateObject("b");
    b->transform().localPosition = {1, 2, 3};
    // Parenting rewrites the local pose to hold the world one: with a at x 10 and scale 2, b's
    // local x becomes (1 - 10) / 2 = -4.5 and its local y 2 / 2 = 1. Unparenting brings local y
    // back to 2.
    b->SetParent(a);
    EXPECT_NEAR(b->transform().position().x, 1.0f, 1e-5);
    EXPECT_NEAR(b->transform().position().z, 3.0f, 1e-5);
    EXPECT_EQ(a->Find("b"), b);
    b->SetParent(nullptr);
    EXPECT_NEAR(b->transform().localPosition.y, 2.0f, 1e-5);
}

namespace {
class Sequencer : public Component {
public:
    std::vector<std::pair<std::string, int64_t>> marks;
    // The flag picks the clock: the real wait ignores the time scale, the other follows it. The
    // coroutine uses this after each wait, so it must not be resumed once its component is gone.
    Task Run(double seconds, bool real) {
        Mark("begin");
        if (real)
            co_await WaitRealtime(seconds);
        else
            co_await Wait(seconds);
        Mark("end");
    }
    void Mark(const std::string& m) { marks.push_back({m, engine().time().frameCount()}); }
};
}  // namespace

TEST_F(EngineTest, WaitEndsOnTheFrameTheTimeHasPassed) {
    auto* s = engine.CreateObject("s")->AddComponent<Sequencer>();
    Frames(1);
    int64_t startFrame = engine.time().frameCount();
    s->StartCoroutine(s->Run(1.5, false));
    ASSERT_EQ(s->marks.size(), 1u);  // first step ran at once
    // 89 frames are 1.483 s, just short of 1.5; the 90th reaches it. The first frame was run
    // before the start, hence the comparison by difference.
    Frames(89);
    EXPECT_EQ(s->marks.size(), 1u);
    Frames(1);
    ASSERT_EQ(s->marks.size(), 2u);
    EXPECT_EQ(s->marks[1].second - startFrame, 90);
}

TEST_F(EngineTest, ScaledWaitsFollowTimeScaleRealWaitsDoNot) {
    auto* s = engine.CreateObject("s")->AddComponent<Sequencer>();
    Frames(1);
    engine.time().SetTimeScale(0.0f);
    s->StartCoroutine(s->Run(1.0, false));
    s->StartCoroutine(s->Run(1.0, true));
    // Two real seconds pass, enough for the one-second real wait, while scaled time stands still.
    Frames(120);
    EXPECT_EQ(s->marks.size(), 3u);  // two begins, the real-time end
    engine.time().SetTimeScale(0.5f);
    // At half speed a frame adds 1/120 s, so 119 frames give 0.992 s of the scaled wait and one
    // more completes it.
    Frames(119);
    EXPECT_EQ(s->marks.size(), 3u);
    Frames(1);
    EXPECT_EQ(s->marks.size(), 4u);
}

TEST_F(EngineTest, SequencesEndWithTheirObjectAndOnDeactivation) {
    auto* a = engine.CreateObject("a")->AddComponent<Sequencer>();
    auto* b = engine.CreateObject("b")->AddComponent<Sequencer>();
    Frames(1);
    a->StartCoroutine(a->Run(0.5, false));
    b->StartCoroutine(b->Run(0.5, false));
    engine.Destroy(&a->gameObject());
    b->gameObject().SetActive(false);
    // Twice the half second both waits needed, so a surviving sequence would have marked its end.
    // Only b is read afterwards, since a was destroyed with its object.
    Frames(60);
    EXPECT_EQ(b->marks.size(), 1u);
    // Both sequences have left the scheduler, rather than staying there suspended.
    EXPECT_EQ(engine.scheduler().size(), 0u);
}

TEST_F(EngineTest, InvokeRunsOnceAfterDelay) {
    auto* s = engine.CreateObject("s")->AddComponent<Sequencer>();
    int calls = 0;
    s->Invoke([&] { ++calls; }, 0.1f);
    // Five frames are 0.083 s, under the 0.1 s delay; the sixth reaches it. The 30 after that span
    // five more delays, enough to expose a repeating call.
    Frames(5);
    EXPECT_EQ(calls, 0);
    Frames(1);
    EXPECT_EQ(calls, 1);
    Frames(30);
    EXPECT_EQ(calls, 1);
}

TEST_F(EngineTest, FindObjectOfTypeSeesActiveOnlyUnlessAsked) {
    auto* obj = engine.CreateObject("p");
    obj->AddComponent<Probe>();
    obj->SetActive(false);
    // No frame runs in this test, so the search has to reflect SetActive immediately.
    EXPECT_EQ(engine.FindObjectOfType<Probe>(), nullptr);
    EXPECT_NE(engine.FindObjectOfType<Probe>(true), nullptr);
    obj->SetActive(true);
    EXPECT_NE(engine.FindObjectOfType<Probe>(), nullptr);
    EXPECT_EQ(engine.FindPath("p"), obj);
}
