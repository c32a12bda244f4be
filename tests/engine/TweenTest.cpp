/*
 * Tweens are started on objects of a real engine, frames of a known length are run, and positions,
 * scales and the number of live tweens are compared with values worked out by hand. The engine's
 * frame is what moves the tweens on, so a started tween changes nothing until one has run, except
 * for a zero duration, which applies at once. Expected positions follow start + (target - start) *
 * curve(progress). The last tests leave the engine out and check the easing curves alone, by name,
 * at fixed points and as read from scene JSON.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/tween/EaseCurve.h"
#include "engine/tween/TweenManager.h"

using namespace sky;

namespace {

// The engine must stay the first member, because panel and tweens are initialised from it in the
// order of declaration.
struct TweenTest : ::testing::Test {
    Engine engine{EngineOptions{}};
    GameObject* panel = engine.CreateObject("Panel");
    TweenManager& tweens = engine.tweens();

    // With the default step, 60 calls make one second, so Frames(30) is the middle of a one-second
    // tween.
    void Frames(int n, double dt = 1.0 / 60.0) {
        for (int i = 0; i < n; ++i) engine.Frame(dt);
    }
    float X() const { return panel->transform().localPosition.x; }
};

// The menu's attention shake.
ShakeSettings MenuShake() {
    ShakeSettings s;
    s.duration = 1.5f;
    // Strength on x alone; the tests rely on y and z staying untouched.
    s.strength = {20.0f, 0.0f, 0.0f};
    s.vibrato = 10;
    s.randomness = 0.0f;
    s.fadeOut = true;
    s.ease = EaseKind::InCubic;
    // Minus one repeats without end, so the tween stays alive until its object is destroyed.
    s.loops = -1;
    return s;
}

EaseCurve Drawn() {
    // Dereferenced without a check, since these points have rising times and form a valid curve.
    // The middle key lies above the diagonal, so the curve differs from a linear one at half time.
    return *EaseCurve::FromPoints({{0.0f, 0.0f}, {0.5f, 0.8f}, {1.0f, 1.0f}});
}

}  // namespace

TEST_F(TweenTest, LocalXPassesTheCurveMidpointAndLandsExactlyOnTarget) {
    for (const EaseCurve& curve : {EaseCurve(EaseKind::OutBack), EaseCurve(EaseKind::InOutSine),
                                   EaseCurve(EaseKind::InCubic), Drawn()}) {
        SCOPED_TRACE(curve.Name());
        // Puts the panel back for each curve, since the one before left it at -4000.
        panel->transform().localPosition = {100.0f, 7.0f, 3.0f};
        tweens.MoveLocalX(*panel, -4000.0f, 1.0f, curve);
        EXPECT_EQ(X(), 100.0f) << "a tween moves nothing until time passes";
        Frames(30);
        // The distance is -4000 - 100 = -4100. OutBack gives about 1.0877 at half time, so x is
        // then near -4359.6, already past the target; the check covers that overshoot too.
        EXPECT_NEAR(X(), 100.0f + (-4100.0f) * curve.Evaluate(0.5f), 0.5f);
        Frames(29);
        EXPECT_NE(X(), -4000.0f);
        Frames(1);
        // Compared exactly: the end must be the target itself, not a value interpolated close to
        // it.
        EXPECT_EQ(X(), -4000.0f);
        EXPECT_EQ(panel->transform().localPosition.y, 7.0f) << "only the named coordinate moves";
        EXPECT_EQ(panel->transform().localPosition.z, 3.0f);
        EXPECT_EQ(tweens.activeCount(), 0);
        // Further frames show that a finished tween no longer writes the position.
        Frames(5);
        EXPECT_EQ(X(), -4000.0f);
    }
}

TEST_F(TweenTest, LocalYAndScaleFollowTheirCurvesWithoutRounding) {
    panel->transform().localScale = glm::vec3(0.0f);
    panel->transform().localPosition.y = 2000.0f;
    tweens.ScaleTo(*panel, glm::vec3(1.0f), 1.0f, EaseKind::Linear);
    tweens.MoveLocalY(*panel, 300.0f, 0.5f, EaseKind::Linear);
    // 15 frames are 0.25 s: a quarter of the scale tween but half of the move, so y is 2000 - 1700
    // / 2 = 1150.
    Frames(15);
    EXPECT_NEAR(panel->transform().localScale.x, 0.25f, 1e-4f);
    EXPECT_NEAR(panel->transform().localPosition.y, 1150.0f, 0.01f);
    Frames(1);
    // 2000 - 1700 * 16/30: a fractional unit a snapping tween would have rounded away.
    EXPECT_NEAR(panel->transform().localPosition.y, 1093.3333f, 0.01f);
    Frames(14);
    EXPECT_EQ(panel->transform().localPosition.y, 300.0f);
    Frames(30);
    EXPECT_EQ(panel->transform().localScale, glm::vec3(1.0f));
}

TEST_F(TweenTest, StartValueIsReadAtStartAndZeroDurationJumps) {
    panel->transform().localPosition.x = 50.0f;
    tweens.MoveLocalX(*panel, 150.0f, 1.0f, EaseKind::Linear);
    panel->transform().localPosition.x = 1000.0f;  // moved by someone else after the start
    Frames(30);
    // The start value 50 was stored by the call, so half way is 50 + 100 / 2 = 100. Starting from
    // the later 1000 would give 575.
    EXPECT_NEAR(X(), 100.0f, 0.01f);

    GameObject* popup = engine.CreateObject("Popup");
    // A zero duration sets the value inside the call and returns 0 as the id, since no tween is
    // left to refer to.
    EXPECT_EQ(tweens.ScaleTo(*popup, glm::vec3(0.0f), 0.0f, EaseKind::OutBack), 0u);
    EXPECT_EQ(popup->transform().localScale, glm::vec3(0.0f)) << "at once, before any frame";
    EXPECT_EQ(tweens.CountOn(*popup), 0);
}

TEST_F(TweenTest, LaterStartedTweenOnTheSameAxisWins) {
    panel->transform().localPosition.x = 0.0f;
    tweens.MoveLocalX(*panel, 100.0f, 1.0f, EaseKind::Linear);
    tweens.MoveLocalX(*panel, -100.0f, 2.0f, EaseKind::Linear);
    EXPECT_EQ(tweens.CountOn(*panel), 2);
    Frames(30);
    // At this point the first tween writes 50 and the second, a quarter through its two seconds,
    // writes -25 over it. The result depends on the tweens running in the order they were started.
    EXPECT_NEAR(X(), -25.0f, 0.01f);
    Frames(30);  // the first one lands on 100 this frame, then the second writes over it
    EXPECT_NEAR(X(), -50.0f, 0.01f);
    EXPECT_EQ(tweens.CountOn(*panel), 1);
    Frames(60);
    EXPECT_EQ(X(), -100.0f);
}

TEST_F(TweenTest, ShakeRestartsEndlesslyAndReturnsToItsBaseAtEachLoopEnd) {
    panel->transform().localPosition = {5.0f, 7.0f, -2.0f};
    tweens.Shake(*panel, MenuShake());
    // 1/8 s frames add up to exactly 1.5 s every 12 frames.
    std::vector<float> firstLoop;
    for (int loop = 0; loop < 5; ++loop) {
        float furthest = 0.0f;
        for (int f = 0; f < 12; ++f) {
            Frames(1, 0.125);
            float dx = X() - 5.0f;
            // Keeps the largest offset of the loop. Without it, a shake that never moved would
            // pass the limit of 20 and the check at the loop's end.
            furthest = std::max(furthest, std::abs(dx));
            EXPECT_LE(std::abs(dx), 20.0f);
            EXPECT_EQ(panel->transform().localPosition.y, 7.0f);
            EXPECT_EQ(panel->transform().localPosition.z, -2.0f);
            // The first loop is recorded and later ones are compared with it frame by frame, so a
            // restart must repeat the same motion without drifting.
            if (loop == 0) firstLoop.push_back(X());
            else EXPECT_FLOAT_EQ(X(), firstLoop[static_cast<size_t>(f)]) << "loop " << loop << " frame " << f;
        }
        EXPECT_GT(furthest, 5.0f) << "loop " << loop << " shook";
        // Frame 12 falls exactly on the loop's end, where x must be the base itself; a small
        // remainder here would add up over endless loops.
        EXPECT_EQ(X(), 5.0f) << "loop " << loop << " ends at the base";
    }
    EXPECT_EQ(tweens.CountOn(*panel), 1);
}

TEST_F(TweenTest, ShakeLeavesOtherAxesToOtherTweens) {
    panel->transform().localPosition = {0.0f, 2000.0f, 0.0f};
    tweens.Shake(*panel, MenuShake());
    tweens.MoveLocalY(*panel, 300.0f, 1.0f, EaseKind::OutQuad);
    // After one second the move has ended while the shake is still within its 1.5 s loop, so both
    // ran together throughout the move.
    Frames(60);
    EXPECT_EQ(panel->transform().localPosition.y, 300.0f);
}

TEST_F(TweenTest, FiniteShakeEndsAtItsBase) {
    panel->transform().localPosition = {5.0f, 0.0f, 0.0f};
    ShakeSettings s = MenuShake();
    s.loops = 2;
    // Randomness and a second axis make the path irregular, so the exact return to the base cannot
    // come from a symmetric motion along x.
    s.randomness = 90.0f;
    s.strength = {20.0f, 10.0f, 0.0f};
    tweens.Shake(*panel, s);
    // Two loops of 1.5 s are 24 frames of 0.125 s. After 23 frames the shake must still be live,
    // and the next one ends it.
    Frames(23, 0.125);
    EXPECT_EQ(tweens.CountOn(*panel), 1);
    Frames(1, 0.125);
    EXPECT_EQ(tweens.CountOn(*panel), 0);
    EXPECT_EQ(panel->transform().localPosition, glm::vec3(5.0f, 0.0f, 0.0f));
}

TEST_F(TweenTest, TweensEndWithTheirObject) {
    GameObject* child = engine.CreateObject("Child", panel);
    GameObject* other = engine.CreateObject("Other");
    tweens.Shake(*panel, MenuShake());
    tweens.MoveLocalX(*child, 10.0f, 1.0f);
    tweens.ScaleTo(*other, glm::vec3(2.0f), 1.0f);
    Frames(3);
    engine.Destroy(panel);  // the child goes with it
    // Of three tweens one is left directly after Destroy, before another frame: those of the panel
    // and of its child are dropped together.
    EXPECT_EQ(tweens.activeCount(), 1);
    Frames(3);
    EXPECT_EQ(tweens.activeCount(), 1);
    // With the six frames before, this is 66 in all, enough for the one-second scale tween to
    // finish.
    Frames(60);
    EXPECT_EQ(other->transform().localScale, glm::vec3(2.0f));
    EXPECT_EQ(tweens.activeCount(), 0);
}

TEST_F(TweenTest, TimeScaleZeroFreezesTweens) {
    panel->transform().localPosition.x = 0.0f;
    tweens.MoveLocalX(*panel, 100.0f, 1.0f, EaseKind::Linear);
    Frames(30);
    float half = X();
    // Frames still run at scale zero but add no time to the tween. It therefore needs exactly 30
    // more afterwards: 29 fall short and the next one lands.
    engine.time().SetTimeScale(0.0f);
    Frames(120);
    EXPECT_EQ(X(), half);
    engine.time().SetTimeScale(1.0f);
    Frames(29);
    EXPECT_NE(X(), 100.0f);
    Frames(1);
    EXPECT_EQ(X(), 100.0f);
}

TEST(EaseCurve, StandardCurvesStartAtZeroEndAtOneAndHitTheirMidpoint) {
    struct Case {
        const char* name;
        // The expected value at half time, for example 0.5^3 = 0.125 for InCubic and 1 - 0.125 =
        // 0.875 for OutCubic. Back and elastic curves may lie outside 0 to 1.
        float mid;
    };
    const Case cases[] = {
        {"Linear", 0.5f},         {"InQuad", 0.25f},         {"OutQuad", 0.75f},      {"InOutQuad", 0.5f},
        {"InCubic", 0.125f},      {"OutCubic", 0.875f},      {"InOutCubic", 0.5f},    {"InQuart", 0.0625f},
        {"OutQuart", 0.9375f},    {"InOutQuart", 0.5f},      {"InQuint", 0.03125f},   {"OutQuint", 0.96875f},
        {"InOutQuint", 0.5f},     {"InSine", 0.2928932f},    {"OutSine", 0.7071068f}, {"InOutSine", 0.5f},
        {"InExpo", 0.03125f},     {"OutExpo", 0.96875f},     {"InOutExpo", 0.5f},     {"InCirc", 0.1339746f},
        {"OutCirc", 0.8660254f},  {"InOutCirc", 0.5f},       {"InBack", -0.0876975f}, {"OutBack", 1.0876975f},
        {"InOutBack", 0.5f},      {"InElastic", -0.015625f}, {"OutElastic", 1.015625f}, {"InOutElastic", 0.5f},
        {"InBounce", 0.234375f},  {"OutBounce", 0.765625f},  {"InOutBounce", 0.5f},
    };
    // Fails when a standard curve is added without a row here, so the table has to grow with the
    // list.
    ASSERT_EQ(std::size(cases), EaseCurve::StandardKinds().size());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto curve = EaseCurve::FromName(c.name);
        ASSERT_TRUE(curve);
        EXPECT_EQ(curve->Name(), c.name);
        EXPECT_EQ(curve->Evaluate(0.0f), 0.0f);
        EXPECT_EQ(curve->Evaluate(1.0f), 1.0f);
        EXPECT_NEAR(curve->Evaluate(0.5f), c.mid, 1e-5f);
        // Nearly there just before the end, so the last frame's jump to the target is small.
        EXPECT_NEAR(curve->Evaluate(0.999f), 1.0f, 0.05f);
        // A progress that is not a number yields the start value, which keeps NaN from spreading
        // into an object's position.
        EXPECT_EQ(curve->Evaluate(NAN), 0.0f);
    }
}

TEST(EaseCurve, SceneFieldReadsNamesAndKeysAndRejectsTheRest) {
    // The smallest context a load needs. A curve refers to no objects, so deferring one can be an
    // empty function.
    struct NoPaths : LoadContext {
        void DeferObject(const std::string&, std::function<void(GameObject&)>) override {}
        const std::string& fileName() const override { return name; }
        std::string name = "test.json";
    } ctx;
    EaseCurve c;
    FieldCodec<EaseCurve>::Load(c, Json("OutBack"), ctx);
    EXPECT_EQ(c.kind(), EaseKind::OutBack);

    FieldCodec<EaseCurve>::Load(c, Json::parse(R"({"keys": [[0, 0], [0.5, 0.8], [1, 1]]})"), ctx);
    EXPECT_EQ(c.kind(), EaseKind::Keys);
    EXPECT_FLOAT_EQ(c.Evaluate(0.5f), 0.8f);
    EXPECT_FLOAT_EQ(c.Evaluate(1.0f), 1.0f);
    // Beyond the last key the curve holds its final value.
    EXPECT_FLOAT_EQ(c.Evaluate(2.0f), 1.0f);
    // The third and fourth numbers of a key are slopes. With both flat, a cubic between the keys
    // is 3t^2 - 2t^3: 0.5 at the middle, but about 0.156 at 0.25, below the straight line.
    FieldCodec<EaseCurve>::Load(c, Json::parse(R"({"keys": [[0, 0, 0, 0], [1, 1, 0, 0]]})"), ctx);
    EXPECT_FLOAT_EQ(c.Evaluate(0.5f), 0.5f);
    EXPECT_LT(c.Evaluate(0.25f), 0.25f) << "flat slopes ease in";

    // Each text is valid JSON, so the refusal has to come from the field's own checks. Among the
    // causes are a name in the wrong case, no keys, equal or falling times, a key that is too
    // short, two-number and four-number keys mixed in one list, and an unknown extra entry.
    for (const char* bad : {R"("outBack")", R"("")", "3", "null", R"({"keys": []})", R"({"keys": [[0, 0], [0, 1]]})",
                            R"({"keys": [[1, 0], [0, 1]]})", R"({"keys": [[0, "a"]]})", R"({"keys": [[0]]})",
                            R"({"keys": [[0, 0], [1, 1, 0, 0]]})", R"({"keys": [[0, 0]], "extra": 1})"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(FieldCodec<EaseCurve>::Load(c, Json::parse(bad), ctx), FieldError);
    }
}
