// The real game in a window under a private Xvfb, driven by scripts that click where a player
// would. Every screen worth seeing is written as a PNG under <build>/gui-artefacts/<test>/ and
// checked by sampling: the colours the scenes give their controls, text ink where text belongs,
// the bus on its stand, and a sky that changes with the level. The sound test captures the mixed
// output through SDL's disk driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <SDL.h>


#include "ads/MobileAds.h"
#include "app/Frontend.h"
#include "ads/MobileAds.h"
#include "app/GameSession.h"
#include "engine/audio/Source.h"
#include "engine/audio/SynthClips.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/physics/BoxCollider.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleEmitter.h"
#include "engine/render/SkidMarks.h"
#include "engine/ui/Image.h"
#include "engine/ui/Input.h"
#include "engine/ui/RectTransform.h"
#include "engine/physics/RigidBody.h"
#include "core/GameManager.h"
#include "gameplay/AutopilotPath.h"
#include "gameplay/LevelManager.h"
#include "gameplay/FinishBurst.h"
#include "gameplay/Player.h"
#include "gameplay/WindscreenRain.h"
#include "vehicle/VehicleController.h"
#include "vehicle/VehicleLamps.h"
#include "vehicle/VehicleSounds.h"
#include "vehicle/VehicleEffects.h"
#include "gui/Picture.h"
#include "gui/VirtualDisplay.h"

namespace sky {
namespace {

namespace fs = std::filesystem;

using test::Picture;

// Share of the pixels inside a window rect that pass `test`.
template <class F>
float Share(const Picture& p, const UiRect& r, F test) {
    int hit = 0, total = 0;
    for (int y = static_cast<int>(r.min.y); y < static_cast<int>(r.max.y); ++y)
        for (int x = static_cast<int>(r.min.x); x < static_cast<int>(r.max.x); ++x, ++total)
            if (test(p.At(x, y))) ++hit;
    return total ? static_cast<float>(hit) / total : 0.0f;
}

float Brightness(glm::vec3 c) { return (c.r + c.g + c.b) / 3.0f; }
glm::vec3 Rgb(Color c) { return glm::vec3(c.r, c.g, c.b) * 255.0f; }
glm::vec2 Inside(const UiRect& r, float u, float v) { return r.min + r.size() * glm::vec2(u, v); }
std::string Show(glm::vec3 c) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "(%.0f, %.0f, %.0f)", c.r, c.g, c.b);
    return buf;
}

// A blank or garbage frame has almost no spread: a real screen has dark and bright parts.
void ExpectNotBlank(const Picture& p, const std::string& name) {
    float lo = 255, hi = 0;
    for (int y = 0; y < p.h; y += 8)
        for (int x = 0; x < p.w; x += 8) {
            float b = Brightness(p.At(x, y));
            lo = std::min(lo, b);
            hi = std::max(hi, b);
        }
    EXPECT_GT(hi - lo, 80) << name << " looks blank";
}

void ExpectColour(const Picture& p, glm::vec2 at, glm::vec3 want, const std::string& what, float tol = 20) {
    glm::vec3 got = p.Around(at, 2);
    glm::vec3 d = glm::abs(got - want);
    EXPECT_LT(std::max({d.r, d.g, d.b}), tol) << what << ": " << Show(got) << " at (" << at.x << ", " << at.y
                                               << "), the scene says " << Show(want);
}

// Glyph ink: some bright pixels in the text's rect, far from a filled block.
void ExpectText(const Picture& p, const UiRect& r, const std::string& what) {
    float ink = Share(p, r, [](glm::vec3 c) { return std::max({c.r, c.g, c.b}) > 200; });
    EXPECT_GT(ink, 0.02f) << what << ": no text drawn";
    EXPECT_LT(ink, 0.6f) << what << ": drawn as a block";
}

// The way a player goes from the level grid (PickLevel) or the home page (ToLevel) to the driving
// scene of a level. The loading cover shows an interstitial that may be closed 2 s after it
// appeared, about when the scene has loaded.
std::string PickLevel(int level) {
    return "press MainMenu.OnLevelButtonClick(" + std::to_string(level) + ")\n"
           "press MainMenu.OnLevelSelectionPlayButtonClicked\n"
           "waitfor scene GamePlay 10\nwait 0.5\nad close\nwait 0.5\n";
}
std::string ToLevel(int level) {
    return "press MainMenu.OnMainMenuPlayButtonClicked\nwait 1.5\n"
           "press MainMenu.OnBusSelectionPlayButtonClicked\nwait 1.5\n" + PickLevel(level);
}

class GameScreensTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!test::EnsureVirtualDisplay(&why)) GTEST_SKIP() << why;
        out_ = fs::path(SKYBUS_BINARY).parent_path() / "gui-artefacts" /
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(out_);
        fs::create_directories(out_);
        // No test should depend on, or play through, whatever sound device the machine has.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    void TearDown() override { session_.reset(); }

    // A session in a window; `prefs` are stored first (a non-empty set makes it a later start).
    // `frameDt` is the game time of one drawn frame: a coarser step draws fewer frames for a flow
    // that only needs its screens seen (physics keeps its own fixed step).
    ::testing::AssertionResult Open(const std::string& dataName, const std::map<std::string, float>& prefs = {},
                                    double frameDt = 1.0 / 60.0) {
        fs::path data = out_ / dataName;
        if (!prefs.empty() || quality_ >= 0) {
            std::string err;
            auto store = OpenPreferenceStore(data, &err);
            if (!store) return ::testing::AssertionFailure() << err;
            // The quality setting alone leaves it a first start.
            if (quality_ >= 0) store->SetInt("QualityLevel", quality_);
            if (!prefs.empty()) store->SetString("Gdpr", "ShowRelevant");
            for (const auto& [key, value] : prefs) {
                if (key == "SoundVolume")
                    store->SetFloat(key, value);
                else
                    store->SetInt(key, static_cast<int>(value));
            }
            if (!store->Save()) return ::testing::AssertionFailure() << "could not seed the store";
        }
        SessionOptions o;
        o.headless = false;
        o.dataDir = data;
        o.screenshotDir = out_;
        o.fixedDt = frameDt;
        o.ads = {1.0, 0, 5.0};
        session_ = std::make_unique<GameSession>(o);
        if (!session_->ok()) return ::testing::AssertionFailure() << session_->error();
        if (!session_->Start()) return ::testing::AssertionFailure() << session_->error();
        return ::testing::AssertionSuccess();
    }

    ::testing::AssertionResult Run(const std::string& script) {
        std::string failure;
        if (session_->RunScript(script, 600, &failure)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << failure;
    }
    // Captures the frame that follows; the state stays as captured until the next Run.
    ::testing::AssertionResult Snap(const std::string& name) { return Run("screenshot " + name + ".png"); }

    Engine& engine() { return session_->engine(); }
    glm::vec2 WindowSize() { return engine().input().windowSize(); }

    // Where a UI object is now, in window pixels.
    UiRect Rect(const std::string& path) {
        GameObject* o = engine().FindPath(path);
        EXPECT_NE(o, nullptr) << "no object at " << path;
        if (!o) return {};
        return CanvasToWindow(ComputeUiSpace(*o, WindowSize()).CanvasRect(), WindowSize());
    }
    glm::vec3 ImageColour(const std::string& path) {
        GameObject* o = engine().FindPath(path);
        Image* img = o ? o->GetComponent<Image>() : nullptr;
        EXPECT_NE(img, nullptr) << "no image at " << path;
        return img ? Rgb(img->color) : glm::vec3(-1000);
    }
    // A colour probe taken now (from the scene) and checked once the picture is on disk.
    struct Probe {
        std::string what;
        glm::vec2 at;
        glm::vec3 want;
    };
    Probe ControlAt(const std::string& path, float u = 0.07f, float v = 0.5f) {
        return {path, Inside(Rect(path), u, v), ImageColour(path)};
    }

    // Closes the window, which finishes every pending screenshot.
    void Finish() { session_.reset(); }

    Picture Load(const std::string& name) {
        fs::path file = out_ / (name + ".png");
        Picture pic = test::LoadPicture(file.string());
        EXPECT_FALSE(pic.empty()) << "no readable PNG at " << file;
        if (!pic.empty()) {
            std::printf("[ artefact ] %s\n", file.c_str());
            ExpectNotBlank(pic, name);
        }
        return pic;
    }
    void Check(const Picture& p, const std::vector<Probe>& probes, float tol = 20) {
        for (const Probe& pr : probes) ExpectColour(p, pr.at, pr.want, pr.what, tol);
    }

    fs::path out_;
    // The quality setting stored before the start; -1 leaves the game's default. Tests of flows and
    // sound that do not look at the quality of the picture run at 0, the cheapest to draw.
    int quality_ = -1;
    std::unique_ptr<GameSession> session_;
};

TEST_F(GameScreensTest, FirstStartThroughTheMenusToLevelOneComplete) {
    quality_ = 0;
    ASSERT_TRUE(Open("data", {}, 1.0 / 30.0));
    // Each screenshot is taken before the next press, so no control shows its pressed tint.
    ASSERT_TRUE(Run("wait 0.5"));
    ASSERT_TRUE(Snap("01-consent"));
    const std::string gdpr = "StartUp/GdprPanel/Window/Instructions/";
    std::vector<Probe> consent = {ControlAt(gdpr + "ShowRelevant"), ControlAt(gdpr + "ShowIrrelevant"),
                                  ControlAt(gdpr + "PrivacyPolicy"), ControlAt("StartUp/GdprPanel/Window", 0.03f)};
    UiRect consentTitle = Rect(gdpr + "Title");

    ASSERT_TRUE(Run("press LoadingGame.RelevantOrIrrelevantAds(ShowRelevant)\nwaitfor scene MainMenu 10\nwait 1.5"));
    ASSERT_TRUE(Snap("02-home"));
    std::vector<Probe> home = {ControlAt("MenuCanvas/Home/Play"), ControlAt("MenuCanvas/Home/FreeCoins"),
                               ControlAt("MenuCanvas/Home/DailyReward"), ControlAt("MenuCanvas/Home/Exit")};
    UiRect homeTitle = Rect("MenuCanvas/Home/Title"), coinAmount = Rect("MenuCanvas/Home/Coins/Amount");
    Probe playOnHome = home[0];

    // The free-coins button plays a rewarded video over the whole menu; watched to its end it pays 100.
    int coins = engine().prefs().GetInt("Curreny", 0);
    ASSERT_TRUE(Run("press MainMenu.OnGetFreeCoinsButtonClick\nwait 1"));
    ASSERT_TRUE(Snap("03-rewarded-video"));
    ASSERT_TRUE(Run("ad complete\nwait 0.5"));
    EXPECT_EQ(engine().prefs().GetInt("Curreny", 0), coins + 100);

    ASSERT_TRUE(Run("wait 1.5\npress MainMenu.OnMainMenuPlayButtonClicked\nwait 1.5"));
    ASSERT_TRUE(Snap("04-showroom"));
    std::vector<Probe> showroom = {ControlAt("MenuCanvas/Showroom/Left", 0.12f),
                                   ControlAt("MenuCanvas/Showroom/Right", 0.12f),
                                   ControlAt("MenuCanvas/Showroom/Play")};
    glm::vec2 busAt;
    {
        GameObject* cam = engine().FindPath("MenuCamera");
        GameObject* bus = engine().FindPath("Stage/Turntable/Bus1");
        ASSERT_TRUE(cam && bus);
        glm::vec2 size = WindowSize();
        glm::vec4 clip = cam->GetComponent<Camera>()->Projection(size.x / size.y) * cam->GetComponent<Camera>()->View() *
                         glm::vec4(bus->transform().position() + glm::vec3(0, 1.5f, 0), 1);
        glm::vec2 ndc = glm::vec2(clip) / clip.w;
        busAt = {(ndc.x * 0.5f + 0.5f) * size.x, (0.5f - ndc.y * 0.5f) * size.y};
    }

    ASSERT_TRUE(Run("press MainMenu.OnBusSelectionPlayButtonClicked\nwait 1.5"));
    ASSERT_TRUE(Snap("05-levels"));
    const std::string grid = "MenuCanvas/Levels/Grid/";
    std::vector<Probe> levels = {ControlAt("MenuCanvas/Levels/Play"), ControlAt(grid + "Level1/Glow", 0.5f, 0.03f)};
    UiRect lock1 = Rect(grid + "Level1/Lock"), lock2 = Rect(grid + "Level2/Lock");
    bool lock1Shown = engine().FindPath(grid + "Level1/Lock")->activeInHierarchy();

    ASSERT_TRUE(Run(PickLevel(1)));
    ASSERT_TRUE(Snap("06-level1"));
    std::vector<Probe> driving = {ControlAt("PlayCanvas/PlayPanel/RespawnButton", 0.05f)};

    // Confetti bursts over the bus as it crosses the line.
    ASSERT_TRUE(Run("autopilot on\nwaitfor active LevelManager/Level1/Finish/EndPointCamera true 300\nwait 0.7"));
    const FinishBurst* burst = engine().FindPath("Bus1")->GetComponent<FinishBurst>();
    ASSERT_NE(burst, nullptr);
    EXPECT_EQ(burst->played(), 1);
    EXPECT_GT(burst->confetti()->particles().size(), 60u);
    ASSERT_TRUE(Snap("07-finish-burst"));

    ASSERT_TRUE(Run("waitfor active PlayCanvas/LevelCompletePanel true 10\nwait 2.5"));
    ASSERT_TRUE(Snap("07-level-complete"));
    const std::string card = "PlayCanvas/LevelCompletePanel/Card/";
    std::vector<Probe> complete = {ControlAt(card + "NextLevelButton"), ControlAt(card + "ReplayButton"),
                                   ControlAt(card + "GarageButton"), ControlAt(card + "Star2", 0.5f, 0.55f)};
    UiRect completeTitle = Rect(card + "Title"), cash = Rect(card + "CashEarnedText");
    EXPECT_EQ(engine().prefs().GetInt("Level2IsLocked", 1), 0);
    Finish();

    Picture p = Load("01-consent");
    Check(p, consent);
    ExpectText(p, consentTitle, "consent title");

    p = Load("02-home");
    Check(p, home);
    ExpectText(p, homeTitle, "game title");
    ExpectText(p, coinAmount, "coin balance");

    p = Load("03-rewarded-video");
    glm::vec3 underVideo = p.Around(playOnHome.at, 2);
    EXPECT_GT(glm::length(underVideo - playOnHome.want), 60) << "the home page's play button still shows through the video "
                                                              << Show(underVideo);

    p = Load("04-showroom");
    Check(p, showroom);
    // The yellow bus stands near the turntable's centre, however far it has turned (its shaded
    // side is a dark yellow), on the white disc of the stand.
    float size = p.w * 0.12f;
    UiRect around{busAt - size, busAt + size};
    float yellow = Share(p, around, [](glm::vec3 c) { return c.r > 120 && c.g > 0.55f * c.r && c.b < 0.35f * c.r; });
    EXPECT_GT(yellow, 0.15f) << "no bus on the stand around (" << busAt.x << ", " << busAt.y << ")";
    float disc = Share(p, {{around.min.x, busAt.y}, around.max},
                         [](glm::vec3 c) { return std::min({c.r, c.g, c.b}) > 190; });
    EXPECT_GT(disc, 0.1f) << "no stand under the bus";

    p = Load("05-levels");
    Check(p, levels);
    auto bright = [](glm::vec3 c) { return Brightness(c) > 190; };
    EXPECT_FALSE(lock1Shown) << "level 1 shows a lock";
    EXPECT_LT(Share(p, lock1, bright), 0.05f) << "something lock-like is drawn on level 1";
    EXPECT_GT(Share(p, lock2, bright), 0.15f) << "level 2 shows no lock";

    p = Load("06-level1");
    Check(p, driving);

    p = Load("07-level-complete");
    Check(p, complete);
    ExpectText(p, completeTitle, "level-complete title");
    ExpectText(p, cash, "coins earned");
}

// The home page over its live view at both common window sizes: the controls in their colours,
// every icon drawn as a shape (neither missing nor a filled block), the chosen bus on the track in
// the upper half, and the view moving on while the page stands still.
TEST_F(GameScreensTest, HomePageStandsOverTheLiveViewAtBothSizes) {
    ASSERT_TRUE(Open("data", {{"OneTime", 1}, {"Curreny", 250}}));
    ASSERT_TRUE(Run("waitfor scene MainMenu 10\nwait 1.6"));
    const std::string home = "MenuCanvas/Home/";
    const char* tiles[] = {"Tracks", "DailyReward", "FreeCoins", "Settings"};
    const char* smalls[] = {"RateUs", "Share", "MoreGames", "Privacy", "Exit"};
    struct Icon {
        std::string what;
        UiRect rect;
        glm::vec3 ink, face;
    };
    struct Shot {
        std::string name;
        std::vector<Probe> controls;
        std::vector<Icon> icons;
        UiRect title;
        glm::vec2 busAt{0};
        float busSize = 0;
    };
    auto icon = [&](const std::string& button) {
        return Icon{button, Rect(home + button + "/Icon"), ImageColour(home + button + "/Icon"),
                    ImageColour(home + button)};
    };
    std::vector<Shot> shots;
    for (glm::ivec2 size : {glm::ivec2(1280, 720), glm::ivec2(1920, 1080)}) {
        session_->frontend().Resize(size.x, size.y);
        ASSERT_TRUE(Run("wait 0.3"));
        ASSERT_EQ(glm::ivec2(WindowSize()), size) << "the window did not take the size";
        Shot s;
        s.name = "home-" + std::to_string(size.x) + "x" + std::to_string(size.y);
        ASSERT_TRUE(Snap(s.name));
        // Tiles are sampled in the band above their icon: two of them shake from side to side.
        s.controls.push_back(ControlAt(home + "Play"));
        s.icons.push_back(icon("Play"));
        for (const char* t : tiles) {
            s.controls.push_back(ControlAt(home + t, 0.5f, 0.06f));
            s.icons.push_back(icon(t));
        }
        for (const char* b : smalls) {
            s.controls.push_back(ControlAt(home + b, 0.1f));
            s.icons.push_back(icon(b));
        }
        s.title = Rect(home + "Title");
        GameObject* cam = engine().FindPath("HomeStage/HomeCamera");
        GameObject* bus = engine().FindPath("HomeStage/Parked/Bus1");
        ASSERT_TRUE(cam && bus && bus->activeInHierarchy());
        Camera* c = cam->GetComponent<Camera>();
        glm::vec4 clip = c->Projection(static_cast<float>(size.x) / size.y) * c->View() *
                         glm::vec4(bus->transform().position() + glm::vec3(0, 1.5f, 0), 1);
        glm::vec2 ndc = glm::vec2(clip) / clip.w;
        s.busAt = {(ndc.x * 0.5f + 0.5f) * size.x, (0.5f - ndc.y * 0.5f) * size.y};
        s.busSize = size.x * 0.06f;
        shots.push_back(s);
    }
    ASSERT_TRUE(Run("wait 2"));
    ASSERT_TRUE(Snap("home-later"));
    Finish();

    Picture last;
    for (const Shot& s : shots) {
        SCOPED_TRACE(s.name);
        Picture p = Load(s.name);
        if (p.empty()) continue;
        Check(p, s.controls);
        ExpectText(p, s.title, "game title");
        for (const Icon& i : s.icons) {
            auto near = [](glm::vec3 a, glm::vec3 b) { glm::vec3 d = glm::abs(a - b); return std::max({d.r, d.g, d.b}) < 40; };
            float ink = Share(p, i.rect, [&](glm::vec3 c) { return near(c, i.ink); });
            float face = Share(p, i.rect, [&](glm::vec3 c) { return near(c, i.face); });
            EXPECT_GT(ink, 0.15f) << i.what << ": no icon drawn";
            EXPECT_GT(face, 0.1f) << i.what << ": icon drawn as a block";
        }
        UiRect around{s.busAt - s.busSize, s.busAt + s.busSize};
        float yellow = Share(p, around, [](glm::vec3 c) { return c.r > 70 && c.g > 0.55f * c.r && c.b < 0.35f * c.r; });
        EXPECT_GT(yellow, 0.15f) << "no bus on the track around (" << s.busAt.x << ", " << s.busAt.y << ")";
        EXPECT_LT(s.busAt.y, p.h * 0.45f) << "the bus stands behind the buttons";
        last = std::move(p);
    }
    Picture later = Load("home-later");
    ASSERT_FALSE(later.empty() || last.empty());
    const Shot& s = shots.back();
    int changed = 0, total = 0;
    for (int y = static_cast<int>(s.busAt.y - s.busSize); y < static_cast<int>(s.busAt.y + s.busSize); y += 2)
        for (int x = static_cast<int>(s.busAt.x - 3 * s.busSize); x < static_cast<int>(s.busAt.x + 3 * s.busSize); x += 2, ++total) {
            glm::vec3 d = glm::abs(later.At(x, y) - last.At(x, y));
            if (std::max({d.r, d.g, d.b}) > 30) ++changed;
        }
    EXPECT_GT(changed, total / 20) << "the view behind the home page stands still";
}

// The player's way to a level's finish in these tests: the bus is put into it (the autopilot's
// drive there is tested on its own), and the panel's interstitial closed as a player would.
void ReachFinish(const std::function<::testing::AssertionResult(const std::string&)>& run) {
    LevelManager& lm = *LevelManager::Instance;
    GameObject* f = lm.Levels.at(static_cast<size_t>(lm.SelectedLevel))->FindPath("Finish");
    ASSERT_NE(f, nullptr);
    Player::Instance->body()->Teleport(f->transform().position() - glm::vec3(0, 1.0f, 0), f->transform().rotation());
    ASSERT_TRUE(run("waitfor active PlayCanvas/LevelCompletePanel true 10\nwait 2.5"));
    ads::MobileAds::Close();
    ASSERT_TRUE(run("wait 0.3"));
}

std::map<std::string, float> EveryLevelOpen() {
    std::map<std::string, float> progress{{"OneTime", 1}};
    for (int i = 2; i <= 20; ++i) progress["Level" + std::to_string(i) + "IsLocked"] = 0;
    return progress;
}

// Finishing level 1 and pressing NEXT LEVEL lands on the grid with level 2 chosen, though every
// level is open and the grid on its own would choose the furthest, 20.
TEST_F(GameScreensTest, NextLevelLandsOnTheGridWithLevelTwoChosen) {
    ASSERT_TRUE(Open("data", EveryLevelOpen(), 1.0 / 30.0));
    auto run = [this](const std::string& s) { return Run(s); };
    ASSERT_TRUE(Run("waitfor scene MainMenu 15\nwait 1.5\n" + ToLevel(1)));
    const std::string card = "PlayCanvas/LevelCompletePanel/Card/";
    ReachFinish(run);
    ASSERT_TRUE(Snap("01-level1-complete"));
    std::vector<Probe> complete = {ControlAt(card + "NextLevelButton")};
    UiRect time1 = Rect(card + "FinishTimeText"), best1 = Rect(card + "BestTimeText");

    ASSERT_TRUE(Run("press PlayUI.OnNextLevelButtonClick\nwaitfor scene MainMenu 10\nwait 0.5"));
    ASSERT_TRUE(Snap("02-grid-level2-chosen"));
    const std::string grid = "MenuCanvas/Levels/Grid/";
    std::vector<Probe> chosen = {ControlAt(grid + "Level2/Glow", 0.5f, 0.03f), ControlAt(grid + "Level1/Done", 0.5f, 0.2f),
                                 ControlAt("MenuCanvas/Levels/Play")};
    UiRect level1Time = Rect(grid + "Level1/BestTime"), level20Glow = Rect(grid + "Level20/Glow");
    Finish();

    Picture p = Load("01-level1-complete");
    Check(p, complete);
    ExpectText(p, time1, "finish time");
    ExpectText(p, best1, "best time");

    p = Load("02-grid-level2-chosen");
    Check(p, chosen);
    // Pale figures on the blue face: some pixels light in every channel, far from all of them.
    float figures = Share(p, level1Time, [](glm::vec3 c) { return std::min({c.r, c.g, c.b}) > 170; });
    EXPECT_GT(figures, 0.02f) << "no best time drawn on level 1";
    EXPECT_LT(figures, 0.6f) << "level 1's best time drawn as a block";
    // Level 20's marker (a frame outside its face) is off: no orange there.
    glm::vec3 edge = p.Around(Inside(level20Glow, 0.5f, 0.03f), 1);
    EXPECT_GT(glm::length(edge - Rgb(Color{1.0f, 0.65f, 0.17f, 1.0f})), 60) << "level 20 is marked too " << Show(edge);
}

TEST_F(GameScreensTest, TheLastLevelsPanelSaysEveryTrackIsFinished) {
    ASSERT_TRUE(Open("data", EveryLevelOpen(), 1.0 / 30.0));
    auto run = [this](const std::string& s) { return Run(s); };
    ASSERT_TRUE(Run("waitfor scene MainMenu 15\nwait 1.5\n" + ToLevel(20)));
    const std::string card = "PlayCanvas/LevelCompletePanel/Card/";
    ReachFinish(run);
    ASSERT_TRUE(Snap("01-last-level-complete"));
    EXPECT_FALSE(engine().FindPath(card + "NextLevelButton")->activeInHierarchy());
    UiRect done = Rect(card + "AllTracksDone/AllTracksDoneText");
    std::vector<Probe> last = {ControlAt(card + "ReplayButton"), ControlAt(card + "GarageButton")};
    Finish();

    Picture p = Load("01-last-level-complete");
    Check(p, last);
    ExpectText(p, done, "every track finished");
}

// Every third level is a clear day, the next a dusk, the next a storm with rain; the sky behind the
// driving screen shows which.
// Braking hard on level 3's wet road smokes, throws up spray and lays skid marks behind the bus,
// seen from the chase camera.
TEST_F(GameScreensTest, HardBrakingInTheRainSmokesSpraysAndMarksTheRoad) {
    ASSERT_TRUE(Open("data", {{"OneTime", 1}, {"Level2IsLocked", 0}, {"Level3IsLocked", 0}}, 1.0 / 30.0));
    ASSERT_TRUE(Run("waitfor scene MainMenu 10\nwait 0.5\n" + ToLevel(3) +
                    "key Up down\nwait 5\nkey Up up\nkey Space down\nwait 0.5"));
    const VehicleEffects* fx = engine().FindPath("Bus1")->GetComponent<VehicleEffects>();
    ASSERT_NE(fx, nullptr);
    EXPECT_GT(fx->smoke()->particles().size(), 10u);
    EXPECT_GT(fx->splashes()->particles().size(), 10u);
    EXPECT_GT(fx->skidMarks()->laid(), 4);
    ASSERT_TRUE(Snap("braking-in-rain"));
    ASSERT_TRUE(Run("key Space up\nwait 0.5"));
    Finish();
    Load("braking-in-rain");
}

TEST_F(GameScreensTest, EachLevelOfTheFirstThreeHasItsOwnSky) {
    struct Row {
        int level;
        bool rain;
    };
    const Row rows[] = {{1, false}, {2, false}, {3, true}};
    std::map<int, glm::vec3> sky;
    for (const Row& r : rows) {
        SCOPED_TRACE("level " + std::to_string(r.level));
        std::string name = "level" + std::to_string(r.level);
        ASSERT_TRUE(Open("data-" + name, {{"OneTime", 1}, {"Level2IsLocked", 0}, {"Level3IsLocked", 0}}, 1.0 / 30.0));
        ASSERT_TRUE(Run("waitfor scene MainMenu 10\nwait 0.5\n" + ToLevel(r.level) +
                        "expect active Bus1/Rain " + (r.rain ? "true" : "false")));
        ASSERT_TRUE(Snap(name));
        Probe respawn = ControlAt("PlayCanvas/PlayPanel/RespawnButton", 0.05f);
        glm::vec2 size = WindowSize();
        Finish();

        Picture p = Load(name);
        Check(p, {respawn});
        // Two patches of open sky, left and right of the top buttons, just below their row (lower
        // down, the storm's cloud base is a ragged edge).
        glm::vec3 a = p.Around({size.x * 0.3f, size.y * 0.16f}, 4), b = p.Around({size.x * 0.7f, size.y * 0.16f}, 4);
        EXPECT_LT(glm::length(a - b), 40) << "the two sky patches differ: " << Show(a) << " " << Show(b);
        sky[r.level] = (a + b) * 0.5f;
    }
    ASSERT_EQ(sky.size(), 3u);
    glm::vec3 clear = sky[1], dusk = sky[2], storm = sky[3];
    EXPECT_GT(clear.b, clear.r + 40) << "level 1's sky is not a clear blue: " << Show(clear);
    EXPECT_GT(dusk.r - dusk.b, clear.r - clear.b + 40) << "level 2's sky is no warmer than level 1's: " << Show(dusk);
    EXPECT_LT(std::abs(storm.b - storm.r), 30) << "level 3's sky is not grey: " << Show(storm);
    EXPECT_LT(Brightness(storm), Brightness(clear) - 30) << "level 3's storm is not darker than a clear day";
}

// ---- the buses ------------------------------------------------------------------------------

bool Yellowish(glm::vec3 c) { return c.r > 120 && c.g > 0.55f * c.r && c.b < 0.35f * c.r; }
bool Reddish(glm::vec3 c) { return c.r > 90 && c.g < 0.45f * c.r && c.b < 0.45f * c.r; }
bool Bluish(glm::vec3 c) { return c.b > 70 && c.b > 1.4f * c.r && c.b > 1.1f * c.g; }

// Where a world point shows in the window through a camera object.
glm::vec2 OnScreen(GameObject* cam, glm::vec3 world, glm::vec2 size) {
    Camera* c = cam->GetComponent<Camera>();
    glm::vec4 clip = c->Projection(size.x / size.y) * c->View() * glm::vec4(world, 1);
    glm::vec2 ndc = glm::vec2(clip) / clip.w;
    return {(ndc.x * 0.5f + 0.5f) * size.x, (0.5f - ndc.y * 0.5f) * size.y};
}

// The three buses on the showroom's stand each show their own paint: the yellow city bus, the
// red double-decker, the blue coach.
TEST_F(GameScreensTest, EachBusStandsInTheShowroomInItsOwnLivery) {
    ASSERT_TRUE(Open("data", {{"OneTime", 1}}, 1.0 / 30.0));
    ASSERT_TRUE(Run("waitfor scene MainMenu 10\nwait 0.5\npress MainMenu.OnMainMenuPlayButtonClicked\nwait 1.5"));
    struct Row {
        int bus;
        bool (*paint)(glm::vec3);
    };
    const Row rows[] = {{1, Yellowish}, {2, Reddish}, {3, Bluish}};
    std::map<int, glm::vec2> at;
    for (const Row& r : rows) {
        std::string name = "showroom-bus" + std::to_string(r.bus);
        if (r.bus > 1) ASSERT_TRUE(Run("press MainMenu.OnRightArrowButtonClicked\nwait 1.5"));
        ASSERT_TRUE(Snap(name));
        GameObject* bus = engine().FindPath("Stage/Turntable/Bus" + std::to_string(r.bus));
        ASSERT_TRUE(bus);
        at[r.bus] = OnScreen(engine().FindPath("MenuCamera"), bus->transform().position() + glm::vec3(0, 1.5f, 0),
                             WindowSize());
    }
    glm::vec2 size = WindowSize();
    Finish();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.bus);
        Picture p = Load("showroom-bus" + std::to_string(r.bus));
        float half = size.x * 0.12f;
        UiRect around{at[r.bus] - half, at[r.bus] + half};
        EXPECT_GT(Share(p, around, r.paint), 0.05f) << "bus " << r.bus << " does not show its paint";
    }
}

// Each bus on its level's road from the chase camera: its paint by day, at dusk and in the rain;
// the headlights' light on the road and the barriers beside its nose once switched on; the brake
// lamps glowing while braking; reverse engaged and its lamps lit when backing up.
struct BusOnTheRoadRow {
    int bus, level;
    bool (*paint)(glm::vec3);
    bool lights;
};

class BusOnTheRoadTest : public GameScreensTest, public ::testing::WithParamInterface<BusOnTheRoadRow> {};

TEST_P(BusOnTheRoadTest, ShowsItsPaintHeadlightsBrakeLampsAndReverse) {
    const BusOnTheRoadRow r = GetParam();
    const std::string bus = "Bus" + std::to_string(r.bus);
    ASSERT_TRUE(Open("data", {{"OneTime", 1}, {"SelectedBike", r.bus - 1}, {"Bus2IsLocked", 0}, {"Bus3IsLocked", 0},
                              {"Level2IsLocked", 0}, {"Level3IsLocked", 0}},
                     1.0 / 30.0));
    // In the storm, past its opening flashes of lightning, which light the whole picture.
    const bool storm = r.level % 3 == 0;
    ASSERT_TRUE(Run("waitfor scene MainMenu 10\nwait 0.5\n" + ToLevel(r.level) + (storm ? "wait 2.5" : "wait 0.5")));
    GameObject* cam = engine().FindPath("MainCamera");
    GameObject* body = engine().FindPath(bus);
    ASSERT_TRUE(cam && body);
    auto* vc = body->GetComponent<VehicleController>();
    auto* lamps = body->GetComponent<VehicleLamps>();
    ASSERT_TRUE(vc && lamps);
    const glm::vec2 size = WindowSize();
    auto tailLamps = [&] {
        std::vector<glm::vec2> v;
        for (const char* side : {"L", "R"})
            v.push_back(OnScreen(cam, engine().FindPath(bus + "/Body/TailLamp" + side)->transform().position(), size));
        return v;
    };

    ASSERT_TRUE(Snap("standing"));
    if (r.lights) {
        ASSERT_TRUE(Run("key L down\nwait 0.1\nkey L up\nwait 0.3"));
        ASSERT_TRUE(Snap("lights"));
    }
    ASSERT_TRUE(Run("key Up down\nwait 2"));
    ASSERT_TRUE(Snap("driving"));
    const glm::vec2 busAt = OnScreen(cam, body->transform().TransformPoint({0, 1.5f, 0}), size);
    const std::vector<glm::vec2> tailDriving = tailLamps();
    ASSERT_TRUE(Run("key Up up\nkey Down down\nwait 0.3"));
    EXPECT_TRUE(lamps->brakeLit());
    ASSERT_TRUE(Snap("braking"));
    const std::vector<glm::vec2> tailBraking = tailLamps();
    ASSERT_TRUE(Run("wait 4"));
    EXPECT_EQ(vc->gear(), -1);
    EXPECT_LT(vc->speedKmh(), -2.0f);
    EXPECT_TRUE(lamps->reverseLit());
    ASSERT_TRUE(Snap("reversing"));
    ASSERT_TRUE(Run("key Down up"));
    Finish();

    Picture driving = Load("driving");
    const float half = size.x * 0.06f;
    EXPECT_GT(Share(driving, {busAt - half, busAt + half}, r.paint), 0.1f) << "the bus does not show its paint";
    Picture braking = Load("braking");
    for (size_t i = 0; i < 2; ++i) {
        glm::vec3 off = driving.Around(tailDriving[i], 2), on = braking.Around(tailBraking[i], 2);
        EXPECT_GT(on.r, 200) << "brake lamp " << i << " not lit: " << Show(on);
        EXPECT_GT(Brightness(on), Brightness(off) + 25) << "brake lamp " << i << " no brighter: " << Show(off) << " then "
                                                      << Show(on);
    }
    Load("reversing");
    if (r.lights) {
        // Below the top buttons: what the beams lit, less what the rain happened to move.
        Picture dark = Load("standing"), lit = Load("lights");
        int brighter = 0, darker = 0, total = 0;
        for (int y = static_cast<int>(size.y * 0.2f); y < dark.h; ++y)
            for (int x = 0; x < dark.w; ++x, ++total) {
                float d = Brightness(lit.At(x, y)) - Brightness(dark.At(x, y));
                brighter += d > 15;
                darker += d < -15;
            }
        EXPECT_GT(static_cast<float>(brighter - darker) / static_cast<float>(total), 0.002f)
            << "the headlights light nothing: " << brighter << " pixels brighter, " << darker << " darker";
    }
}

INSTANTIATE_TEST_SUITE_P(EachBus, BusOnTheRoadTest,
                         ::testing::Values(BusOnTheRoadRow{1, 1, Yellowish, false}, BusOnTheRoadRow{2, 2, Reddish, true},
                                           BusOnTheRoadRow{3, 3, Bluish, true}),
                         [](const ::testing::TestParamInfo<BusOnTheRoadRow>& i) {
                             return "Bus" + std::to_string(i.param.bus) + "Level" + std::to_string(i.param.level);
                         });

// Every level from its start marker and from halfway along its driving line, in its own landscape:
// forty pictures to look at, each one drawn (not blank) and the halfway view not the start's.
TEST_F(GameScreensTest, EveryLevelFromItsStartAndFromHalfway) {
    ASSERT_TRUE(Open("data", EveryLevelOpen(), 1.0 / 30.0));
    ASSERT_TRUE(Run("waitfor scene MainMenu 10\nwait 0.3"));
    for (int level = 1; level <= LevelManager::kLevelCount; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        GameManager* gm = GameManager::Instance();
        ASSERT_NE(gm, nullptr);
        gm->SelectedImpossibleTrackLevel = gm->ImpossibleTracksLevelsDataList.at(static_cast<size_t>(level - 1));
        engine().LoadScene("GamePlay");
        ASSERT_TRUE(Run("waitfor scene GamePlay 10\nwait 0.3"));
        const std::string name = "level" + std::string(level < 10 ? "0" : "") + std::to_string(level);
        ASSERT_TRUE(Snap(name + "-start"));
        LevelManager& lm = *LevelManager::Instance;
        auto* path = lm.CurrentLevelRoot()->GetComponent<AutopilotPath>();
        ASSERT_TRUE(path && path->points.size() > 4);
        const size_t mid = path->points.size() / 2;
        const glm::vec3 at = path->points[mid].position, next = path->points[mid + 1].position;
        const float yaw = std::atan2(next.x - at.x, next.z - at.z);
        Player::Instance->body()->Teleport(at + glm::vec3(0, 0.4f, 0), glm::quat(glm::vec3(0, yaw, 0)));
        ASSERT_TRUE(Run("wait 0.4"));
        ASSERT_TRUE(Snap(name + "-midway"));
    }
    Finish();
    for (int level = 1; level <= LevelManager::kLevelCount; ++level) {
        const std::string name = "level" + std::string(level < 10 ? "0" : "") + std::to_string(level);
        Picture start = Load(name + "-start"), midway = Load(name + "-midway");
        if (start.empty() || midway.empty() || start.rgba.size() != midway.rgba.size()) continue;
        double diff = 0;
        for (size_t i = 0; i < start.rgba.size(); i += 4 * 7) diff += std::abs(int(start.rgba[i]) - int(midway.rgba[i]));
        EXPECT_GT(diff / (start.rgba.size() / (4.0 * 7)), 4.0) << name << ": the halfway view looks like the start's";
    }
}

// ---- sound --------------------------------------------------------------------------------

std::vector<float> ReadMonoCapture(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<float> stereo;
    float frame[2];
    while (in.read(reinterpret_cast<char*>(frame), sizeof frame)) stereo.push_back(0.5f * (frame[0] + frame[1]));
    return stereo;
}

void Fft(std::vector<std::complex<double>>& a, bool inverse) {
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    std::vector<std::complex<double>> twiddle(n / 2);
    for (size_t k = 0; k < n / 2; ++k) twiddle[k] = std::polar(1.0, (inverse ? 2 : -2) * M_PI * double(k) / double(n));
    for (size_t len = 2; len <= n; len <<= 1) {
        for (size_t i = 0; i < n; i += len)
            for (size_t k = 0; k < len / 2; ++k) {
                auto u = a[i + k], v = a[i + k + len / 2] * twiddle[k * (n / len)];
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
    }
    if (inverse)
        for (auto& v : a) v /= static_cast<double>(n);
}

// The best normalised correlation of `tmpl` with any stretch of `x` (1: the same waveform at
// some level), found block by block through the frequency domain.
struct ClipMatch {
    double score = 0;
    size_t at = 0;
    double gain = 0;
};
ClipMatch FindClip(const std::vector<float>& x, const std::vector<float>& tmpl) {
    const size_t n = tmpl.size(), fft = 1u << 16, step = fft - n + 1;
    ClipMatch best;
    if (x.size() < n) return best;
    std::vector<double> energy(x.size() + 1, 0.0);  // prefix sums of x²
    for (size_t i = 0; i < x.size(); ++i) energy[i + 1] = energy[i] + double(x[i]) * x[i];
    double tmplEnergy = 0;
    std::vector<std::complex<double>> h(fft);
    for (size_t i = 0; i < n; ++i) {
        h[i] = tmpl[i];
        tmplEnergy += double(tmpl[i]) * tmpl[i];
    }
    Fft(h, false);
    std::vector<std::complex<double>> seg(fft);
    for (size_t start = 0; start + n <= x.size(); start += step) {
        for (size_t i = 0; i < fft; ++i) seg[i] = start + i < x.size() ? x[start + i] : 0.0f;
        Fft(seg, false);
        for (size_t i = 0; i < fft; ++i) seg[i] *= std::conj(h[i]);
        Fft(seg, true);
        for (size_t k = 0; k < step && start + k + n <= x.size(); ++k) {
            double e = energy[start + k + n] - energy[start + k];
            if (e < 1e-9) continue;
            double c = seg[k].real();
            double score = c / std::sqrt(e * tmplEnergy);
            if (score > best.score) best = {score, start + k, c / tmplEnergy};
        }
    }
    return best;
}

// `clip` as the mixer plays it at `pitch` (linear interpolation), looped from its start for n frames.
std::vector<float> AtPitch(const Clip& clip, double pitch, size_t n) {
    std::vector<float> v(n);
    const size_t len = clip.samples.size();
    double pos = 0;
    for (size_t i = 0; i < n; ++i) {
        const size_t idx = static_cast<size_t>(pos);
        const float frac = static_cast<float>(pos - static_cast<double>(idx));
        const float a = clip.sample(idx), b = clip.sample((idx + 1) % len);
        v[i] = a + (b - a) * frac;
        pos = std::fmod(pos + pitch, static_cast<double>(len));
    }
    return v;
}

// How well a stretch of the output matches a loop played from anywhere in its cycle, at the best
// pitch between lo and hi: the stretch is looked for in the loop rather than the other way round.
// `level` is the loop's gain in the output there, so a loop's own swells do not count as louder.
struct LoopMatch {
    double score = 0, pitch = 0, level = 0;
};
LoopMatch FindLoop(const std::vector<float>& stretch, const char* name, double lo, double hi) {
    ClipRef c = SynthClips::Get(name);
    LoopMatch best;
    const int steps = std::max(1, static_cast<int>(std::ceil((hi - lo) / 0.002)));
    for (int i = 0; i <= steps; ++i) {
        const double p = lo + (hi - lo) * i / steps;
        ClipMatch m = FindClip(AtPitch(*c, p, static_cast<size_t>(c->samples.size() / p) + stretch.size() + 2), stretch);
        if (m.score > best.score) best = {m.score, p, m.score * m.score / m.gain};
    }
    return best;
}

// Mean power between lo and hi Hz of a Hann-windowed stretch whose length is a power of two.
double BandPower(const std::vector<float>& x, double lo, double hi) {
    const size_t n = x.size();
    std::vector<std::complex<double>> a(n);
    for (size_t i = 0; i < n; ++i) a[i] = x[i] * (0.5 - 0.5 * std::cos(2 * M_PI * double(i) / double(n)));
    Fft(a, false);
    double sum = 0;
    const size_t from = static_cast<size_t>(lo * n / SynthClips::kSampleRate), to = static_cast<size_t>(hi * n / SynthClips::kSampleRate);
    for (size_t k = std::max<size_t>(from, 1); k <= to && k < n / 2; ++k) sum += std::norm(a[k]);
    return sum / double(n) / double(n);
}

// The n frames of the output that played just before frame `end`.
std::vector<float> Before(const std::vector<float>& x, size_t end, size_t n) {
    end = std::min(end, x.size());
    const size_t from = end > n ? end - n : 0;
    std::vector<float> v(x.begin() + static_cast<std::ptrdiff_t>(from), x.begin() + static_cast<std::ptrdiff_t>(end));
    v.resize(n, 0.0f);
    return v;
}

// The horn button sounds the synthesised horn through the speakers; with the sound switched off
// in the settings, the game's whole output goes silent (music, clicks and horn all run through
// the game-sound group).
TEST_F(GameScreensTest, HornIsHeardUnlessTheSoundIsSwitchedOff) {
    quality_ = 0;
    ClipRef horn = SynthClips::Get("horn");
    ASSERT_TRUE(horn);
    std::vector<float> tmpl(8192);
    for (size_t i = 0; i < tmpl.size(); ++i) tmpl[i] = horn->sample(i);
    const std::string hold = "hold @PlayCanvas/PlayPanel/DrivingControls/Toggles/Horn 1.5\nwait 0.5\n";
    const std::string soundOff =
        "press MainMenu.OnSettingsButtonClicked\nwait 1.2\npress MainMenu.OnSoundsOnOffButtonClick(0)\n"
        "press MainMenu.OnBackButtonClicked(4)\nwait 1.2\nexpect pref SoundVolume -80\n";

    struct Row {
        const char* name;
        bool off;
    };
    for (const Row& r : {Row{"sound-on", false}, Row{"sound-off", true}}) {
        SCOPED_TRACE(r.name);
        fs::path capture = out_ / (std::string(r.name) + ".f32");
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", capture.c_str(), 1);
        // The on-screen controls always shown, so the horn's button is there to hold.
        ASSERT_TRUE(Open(std::string("data-") + r.name, {{"OneTime", 1}, {"OnScreenControls", 1}}));
        ASSERT_TRUE(Run("waitfor scene MainMenu 10\nwait 0.5\n" + (r.off ? soundOff : "") + ToLevel(1) + hold));
        Finish();
        std::vector<float> x = ReadMonoCapture(capture);
        std::printf("[ artefact ] %s (raw stereo float32, 48 kHz)\n", capture.c_str());
        ASSERT_GT(x.size(), size_t{SynthClips::kSampleRate}) << "the disk driver captured less than a second";
        ClipMatch m = FindClip(x, tmpl);
        std::printf("%s: best horn match %.3f at %.2f s, level %.2f\n", r.name, m.score,
                    double(m.at) / SynthClips::kSampleRate, m.gain);
        if (!r.off) {
            EXPECT_GT(m.score, 0.8) << "no horn in the output (best match " << m.score << " at "
                                    << double(m.at) / SynthClips::kSampleRate << " s)";
            EXPECT_GT(m.gain, 0.3) << "the horn is barely audible";
        } else {
            // Music plays until the switch; from then on every sample is exactly zero, and the
            // stretch of silence is at least as long as the game time that followed the switch
            // (the frame cap keeps game time behind real time).
            size_t last = x.size();
            while (last > 0 && x[last - 1] == 0.0f) --last;
            double silent = double(x.size() - last) / SynthClips::kSampleRate;
            EXPECT_GT(silent, 6.0) << "the output is not silent after the sound was switched off";
            EXPECT_LT(m.score, 0.5) << "the horn is heard with the sound off";
        }
    }
}

// Driving a level, the bus's own sounds come out of the speakers: the thump of the suspension as
// the bus settles on the road and the clunk of each gear change are found in the output; with the
// sound switched off the output stays silent the whole drive.
TEST_F(GameScreensTest, BusSoundsAreHeardWhileDrivingUnlessTheSoundIsSwitchedOff) {
    quality_ = 0;
    auto firstOf = [](const char* name, size_t n) {
        ClipRef c = SynthClips::Get(name);
        std::vector<float> v(std::min(n, c->samples.size()));
        for (size_t i = 0; i < v.size(); ++i) v[i] = c->sample(i);
        return v;
    };
    const std::vector<float> gear = firstOf("gear", 4096), thump = firstOf("thump", 4096);
    const std::string soundOff =
        "press MainMenu.OnSettingsButtonClicked\nwait 1.2\npress MainMenu.OnSoundsOnOffButtonClick(0)\n"
        "press MainMenu.OnBackButtonClicked(4)\nwait 1.2\nexpect pref SoundVolume -80\n";
    for (bool off : {false, true}) {
        const std::string name = off ? "bus-sound-off" : "bus-sound-on";
        SCOPED_TRACE(name);
        fs::path capture = out_ / (name + ".f32");
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", capture.c_str(), 1);
        ASSERT_TRUE(Open("data-" + name, {{"OneTime", 1}}));
        ASSERT_TRUE(Run("waitfor scene MainMenu 10\nwait 0.5\n" + (off ? soundOff : "") + ToLevel(1) +
                        "autopilot on\nwait 3\n"));
        Finish();
        std::vector<float> x = ReadMonoCapture(capture);
        std::printf("[ artefact ] %s (raw stereo float32, 48 kHz)\n", capture.c_str());
        ASSERT_GT(x.size(), size_t{SynthClips::kSampleRate});
        ClipMatch g = FindClip(x, gear), t = FindClip(x, thump);
        std::printf("%s: gear %.3f at %.2f s level %.2f, thump %.3f at %.2f s level %.2f\n", name.c_str(), g.score,
                    double(g.at) / SynthClips::kSampleRate, g.gain, t.score, double(t.at) / SynthClips::kSampleRate, t.gain);
        if (!off) {
            // The clunk is short and the engine roars over it, so its match is the weaker one.
            EXPECT_GT(g.score, 0.42) << "no gear change heard";
            EXPECT_GT(t.score, 0.55) << "no landing thump heard";
        } else {
            size_t last = x.size();
            while (last > 0 && x[last - 1] == 0.0f) --last;
            EXPECT_GT(double(x.size() - last) / SynthClips::kSampleRate, 5.0) << "not silent while driving";
            EXPECT_LT(g.score, 0.4) << "a gear change is heard with the sound off";
            EXPECT_LT(t.score, 0.45) << "a thump is heard with the sound off";
        }
    }
}

// A drive with the disk driver's capture open, able to say which frame of the output is playing
// now: the file grows as the device plays, so its length at a moment of the game is where that
// moment's sound ends in the recording.
class BusDrive {
public:
    BusDrive(GameSession& s, fs::path capture) : session_(s), capture_(std::move(capture)) {}
    size_t Now() const {
        std::error_code ec;
        const auto bytes = fs::file_size(capture_, ec);
        return ec ? 0 : static_cast<size_t>(bytes / (2 * sizeof(float)));
    }
    VehicleController& bus() { return *Player::Instance->controller(); }
    VehicleSounds& sounds() { return *bus().gameObject().GetComponent<VehicleSounds>(); }
    // Frame by frame until `done` or `seconds` of game time; the lowest and highest engine pitch
    // on the way, for the match that follows.
    template <class F>
    bool Until(double seconds, F done) {
        lo_ = hi_ = bus().enginePitch();
        for (double t = 0; t < seconds; t += 1.0 / 60.0) {
            if (done()) return true;
            session_.Frames(1);
            lo_ = std::min(lo_, bus().enginePitch());
            hi_ = std::max(hi_, bus().enginePitch());
        }
        return done();
    }
    void Wait(double seconds) { Until(seconds, [] { return false; }); }
    float lowPitch() const { return lo_; }
    float highPitch() const { return hi_; }
    // The voices that are not the ones being listened for (the bus's engine, the music).
    void Mute(std::initializer_list<std::string> names) {
        for (Source* src : session_.engine().FindObjectsOfType<Source>())
            if (std::find(names.begin(), names.end(), src->gameObject().name) != names.end()) src->gameObject().SetActive(false);
    }

private:
    GameSession& session_;
    fs::path capture_;
    float lo_ = 1, hi_ = 1;
};

constexpr size_t kStretch = 8192;  // 0.17 s of output
const char* const kSoundOff =
    "press MainMenu.OnSettingsButtonClicked\nwait 1.2\npress MainMenu.OnSoundsOnOffButtonClick(0)\n"
    "press MainMenu.OnBackButtonClicked(4)\nwait 1.2\nexpect pref SoundVolume -80\n";

// Samples that are not exactly zero from frame `from` on.
size_t Sounding(const std::vector<float>& x, size_t from) {
    size_t n = 0;
    for (size_t i = from; i < x.size(); ++i) n += x[i] != 0.0f;
    return n;
}

// Level 1 from a standstill to 60 km/h and into a block: the idle loop is what is heard at rest and
// the high layer's hiss and whine take over as the revs near the governor; with the engine's voices
// and the music stopped from there, the wind is louder at 60 km/h than at 50 and the crunch of the hit is
// heard. With the sound off every sample of the drive is zero.
TEST_F(GameScreensTest, EngineLayersWindAndImpactAreHeardAsTheyHappen) {
    quality_ = 0;
    const std::vector<float> crunch = AtPitch(*SynthClips::Get("impact"), 1.0, 4096);
    for (bool off : {false, true}) {
        const std::string name = off ? "drive-sound-off" : "drive-sound-on";
        SCOPED_TRACE(name);
        fs::path capture = out_ / (name + ".f32");
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", capture.c_str(), 1);
        ASSERT_TRUE(Open("data-" + name, {{"OneTime", 1}}));
        ASSERT_TRUE(Run("waitfor scene MainMenu 10\nwait 0.5\n" + std::string(off ? kSoundOff : "") + ToLevel(1) + "wait 1.5\n"));
        BusDrive d(*session_, capture);
        d.Wait(0.3);
        const size_t atRest = d.Now();
        const float restPitch = d.bus().enginePitch();
        ASSERT_TRUE(Run("key Up down\n"));
        ASSERT_TRUE(d.Until(8, [&] { return d.sounds().highWeight() > 0.6f; })) << "the revs never neared the governor";
        const size_t atRevs = d.Now();
        const float revLo = d.lowPitch(), revHi = d.highPitch(), highWeight = d.sounds().highWeight();
        const float revSpeed = d.bus().speedKmh();
        d.Mute({"Engine Sound", "Engine Low", "Engine High", "Music"});
        d.Wait(0.4);
        const size_t atSlow = d.Now();
        const float slowSpeed = d.bus().speedKmh(), slowWind = d.sounds().wind()->volume(), slowPitch = d.sounds().wind()->pitch();
        ASSERT_TRUE(d.Until(15, [&] { return d.bus().speedKmh() >= 60; })) << "at " << d.bus().speedKmh() << " km/h";
        const size_t atFast = d.Now();
        const float fastSpeed = d.bus().speedKmh(), fastWind = d.sounds().wind()->volume();
        const float windPitch = d.sounds().wind()->pitch();
        // A block across the way, a little ahead.
        Transform& t = d.bus().transform();
        GameObject* block = engine().CreateObject("Block");
        block->transform().localPosition = t.position() + t.forward() * 12.0f + glm::vec3(0, 1.5f, 0);
        block->transform().localRotation = t.rotation();
        block->AddComponent<BoxCollider>()->size = {14.0f, 4.0f, 1.0f};
        const int impacts = d.sounds().impacts();
        ASSERT_TRUE(Run("key Up up\n"));
        EXPECT_TRUE(d.Until(3, [&] { return d.sounds().impacts() > impacts; })) << "the bus never hit the block";
        const size_t atHit = d.Now();
        d.Wait(1.0);
        Finish();

        std::vector<float> x = ReadMonoCapture(capture);
        std::printf("[ artefact ] %s (raw stereo float32, 48 kHz)\n", capture.c_str());
        ASSERT_GT(x.size(), atHit);
        const auto rest = Before(x, atRest, kStretch), revs = Before(x, atRevs, kStretch / 4);
        const LoopMatch idle = FindLoop(Before(x, atRest, 4096), "engine", restPitch - 0.004, restPitch + 0.004);
        // Share of the engine's sound above 1.5 kHz, where only the high layer has anything.
        auto hiss = [](const std::vector<float>& s) { return BandPower(s, 1500, 4500) / BandPower(s, 20, 4500); };
        const double hissRest = hiss(rest), hissRevs = hiss(revs);
        const LoopMatch windSlow = FindLoop(Before(x, atSlow, 4096), "wind", slowPitch - 0.01, slowPitch + 0.01);
        const LoopMatch wind = FindLoop(Before(x, atFast, 4096), "wind", windPitch - 0.01, windPitch + 0.01);
        std::vector<float> after(x.begin() + static_cast<std::ptrdiff_t>(atFast), x.end());
        const ClipMatch hit = FindClip(after, crunch);
        std::printf("%s: governor at %.0f km/h; wind volume %.3f at %.0f km/h, %.3f at %.0f km/h (pitch %.3f)\n", name.c_str(),
                    revSpeed, slowWind, slowSpeed, fastWind, fastSpeed, windPitch);
        std::printf("%s: idle loop %.3f at pitch %.3f; hiss share at rest %.4f, at the governor %.4f (high layer %.2f, "
                    "pitch %.2f..%.2f); wind loop %.3f level %.3f slower, %.3f level %.3f faster; impact %.3f at %.2f s\n",
                    name.c_str(), idle.score, idle.pitch, hissRest, hissRevs, highWeight, revLo, revHi, windSlow.score, windSlow.level, wind.score, wind.level,
                    hit.score, double(atFast + hit.at) / SynthClips::kSampleRate);
        if (!off) {
            EXPECT_GT(idle.score, 0.8) << "the idle loop is not what is heard at rest";
            EXPECT_LT(hissRest, 0.01) << "the high layer sounds at rest";
            EXPECT_GT(hissRevs, 10 * hissRest) << "no high layer at the governor";
            EXPECT_GT(windSlow.score, 0.8) << "the wind loop is not heard at " << slowSpeed << " km/h";
            EXPECT_GT(wind.score, 0.8) << "the wind loop is not heard at " << fastSpeed << " km/h";
            // Heard as loud as the game sets it: its level rises with the speed in step with its volume.
            const double rise = wind.level / windSlow.level, wanted = fastWind / slowWind;
            EXPECT_GT(rise, 1.25) << "the wind does not rise with speed";
            EXPECT_NEAR(rise, wanted, 0.2 * wanted);
            EXPECT_GT(hit.score, 0.6) << "no crunch when the bus hits the block";
        } else {
            EXPECT_EQ(Sounding(x, atRest), 0u) << "sound is heard during the drive with the sound off";
        }
    }
}

// Level 3 is a rainy one: its rain loop is heard from the start. Flat out, then the hand brake at
// full lock, the tyres squeal: the screech's band grows and the squeal loop is found in what plays
// (the engine's voices and the music are stopped before the slide so that only the tyres and the rain
// remain).
TEST_F(GameScreensTest, RainAndTyreSquealAreHeardOnARainyLevel) {
    quality_ = 0;
    for (bool off : {false, true}) {
        const std::string name = off ? "rain-sound-off" : "rain-sound-on";
        SCOPED_TRACE(name);
        fs::path capture = out_ / (name + ".f32");
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", capture.c_str(), 1);
        ASSERT_TRUE(Open("data-" + name, {{"OneTime", 1}, {"Level2IsLocked", 0}, {"Level3IsLocked", 0}}));
        ASSERT_TRUE(Run("waitfor scene MainMenu 10\nwait 0.5\n" + std::string(off ? kSoundOff : "") + ToLevel(3) + "wait 1.5\n"));
        BusDrive d(*session_, capture);
        d.Wait(0.3);
        const size_t atRest = d.Now();
        ASSERT_TRUE(Run("autopilot off\nkey Up down\n"));
        d.Until(5, [&] { return d.bus().speedKmh() >= 55; });
        d.Mute({"Engine Sound", "Engine Low", "Engine High", "Music"});
        d.Wait(0.3);
        const size_t straight = d.Now();
        ASSERT_TRUE(Run("key Up up\nkey Space down\nkey Left down\n"));
        float squealPeak = 0, squealLo = 3, squealHi = 0;
        EXPECT_TRUE(d.Until(1.5, [&] { return d.sounds().squeal()->volume() > 0.3f; })) << "the tyres never squealed";
        d.Until(0.1, [&] {
            squealPeak = std::max(squealPeak, d.sounds().squeal()->volume());
            squealLo = std::min(squealLo, d.sounds().squeal()->pitch());
            squealHi = std::max(squealHi, d.sounds().squeal()->pitch());
            return false;
        });
        const size_t sliding = d.Now();
        ASSERT_TRUE(Run("key Space up\nkey Left up\n"));
        Finish();

        std::vector<float> x = ReadMonoCapture(capture);
        std::printf("[ artefact ] %s (raw stereo float32, 48 kHz)\n", capture.c_str());
        ASSERT_GT(x.size(), sliding);
        const LoopMatch rain = FindLoop(Before(x, atRest, 16384), "rain", 1.0, 1.0);
        const double screechStraight = BandPower(Before(x, straight, kStretch), 950, 2300);
        const double screechSliding = BandPower(Before(x, sliding, kStretch), 950, 2300);
        const LoopMatch squeal = FindLoop(Before(x, sliding, 2048), "squeal", squealLo - 0.004, squealHi + 0.004);
        std::printf("%s: rain loop %.3f at rest; screech band driving straight %.3g, sliding %.3g (squeal volume %.2f, "
                    "pitch %.3f..%.3f), squeal loop %.3f at pitch %.3f\n",
                    name.c_str(), rain.score, screechStraight, screechSliding, squealPeak, squealLo, squealHi, squeal.score,
                    squeal.pitch);
        if (!off) {
            EXPECT_GT(rain.score, 0.25) << "no rain heard on the rainy level";
            EXPECT_GT(screechSliding, 2.5 * screechStraight) << "no squeal while sliding";
            EXPECT_GT(squeal.score, 0.35) << "the squeal loop is not what is heard while sliding";
        } else {
            EXPECT_EQ(Sounding(x, atRest), 0u) << "sound is heard during the drive with the sound off";
        }
    }
}

// The window opens while the preference file is still being opened; a data folder that cannot be
// used still fails the start with its own message, and leaves nothing behind that would keep the
// next window from opening.
TEST_F(GameScreensTest, UnusableDataFolderFailsAWindowedStartCleanly) {
    const fs::path aFile = out_ / "plain-file";
    std::ofstream(aFile) << "x";
    SessionOptions o;
    o.headless = false;
    o.dataDir = aFile;
    o.screenshotDir = out_;
    {
        GameSession failed(o);
        EXPECT_FALSE(failed.ok());
        EXPECT_NE(failed.error().find("data folder"), std::string::npos) << failed.error();
        EXPECT_NE(failed.error().find(aFile.string()), std::string::npos) << failed.error();
    }
    ASSERT_TRUE(Open("after-failed-start"));
    session_->Frames(3);
    EXPECT_EQ(session_->engine().activeSceneName(), "Loading");
}

TEST_F(GameScreensTest, TheWindowKeepsTheScreenAwakeWhileTheGameAsks) {
    ASSERT_TRUE(Open("keep-awake"));
    session_->Frames(3);  // the game manager has asked for it at start-up
    ASSERT_TRUE(engine().screen().keepAwake());
    EXPECT_FALSE(SDL_IsScreenSaverEnabled());
    engine().screen().SetKeepAwake(false);
    session_->Frames(1);
    EXPECT_TRUE(SDL_IsScreenSaverEnabled());
}

}  // namespace
}  // namespace sky

namespace sky {
namespace {

bool Overlap(const UiRect& a, const UiRect& b) {
    return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

TEST_F(GameScreensTest, DrivingDisplayAtBothSizesWithTouchControlsOnlyAfterATouch) {
    const std::string D = "PlayCanvas/PlayPanel/DrivingDisplay/";
    const std::string C = "PlayCanvas/PlayPanel/DrivingControls/Controls/";
    const std::vector<std::string> display{D + "Clock", D + "Speedometer", D + "Route"};
    const std::vector<std::string> controls{
        C + "Accelerate", C + "Brake", C + "TouchButtons/Left", C + "TouchButtons/Right",
        C + "SteeringWheelSet/Wheel", "PlayCanvas/PlayPanel/PauseButton", "PlayCanvas/PlayPanel/RespawnButton",
        "PlayCanvas/PlayPanel/CameraButton", "PlayCanvas/PlayPanel/HeadlightsButton"};
    // Only a finger needs these: they show with the pedals.
    const std::vector<std::string> toggles{"PlayCanvas/PlayPanel/DrivingControls/Toggles/Horn",
                                           "PlayCanvas/PlayPanel/DrivingControls/Toggles/ControlsButton"};
    struct Shot {
        std::string name;
        UiRect speed, time, level;
        Probe pedal;
        bool touch;
    };
    std::vector<Shot> shots;
    auto take = [&](int w, int h, bool touch) {
        session_->frontend().Resize(w, h);
        EXPECT_TRUE(Run("wait 0.3\n"));
        EXPECT_EQ(WindowSize(), glm::vec2(w, h));
        const std::string name = "driving-" + std::to_string(w) + "x" + std::to_string(h) + (touch ? "-touch" : "-keys");
        EXPECT_EQ(engine().FindPath(C + "Accelerate")->activeInHierarchy(), touch) << name;
        for (const auto& t : toggles) EXPECT_EQ(engine().FindPath(t)->activeInHierarchy(), touch) << name << ": " << t;
        // Nothing of the display lies under a control a finger or the mouse needs.
        for (const auto& d : display)
            for (const auto& c : controls) EXPECT_FALSE(Overlap(Rect(d), Rect(c))) << name << ": " << d << " covers " << c;
        if (touch) {
            for (const auto& d : display)
                for (const auto& t : toggles) EXPECT_FALSE(Overlap(Rect(d), Rect(t))) << name << ": " << d << " covers " << t;
        }
        Shot s{name, Rect(D + "Speedometer/Speed"), Rect(D + "Clock/Time"), Rect(D + "Clock/Level"),
               ControlAt(C + "Accelerate", 0.5f, 0.9f), touch};
        // The speed digits stand at least a twentieth of the window high.
        EXPECT_GT(s.speed.size().y, 0.05f * h) << name;
        EXPECT_TRUE(Snap(name));
        shots.push_back(s);
    };
    quality_ = 0;
    ASSERT_TRUE(Open("data", {{"OneTime", 1}}, 1.0 / 30.0));
    ASSERT_TRUE(Run("waitfor scene MainMenu 10\nwait 0.5\n" + ToLevel(1) + "key Up down\nwait 3\nkey Up up\n"));
    take(1280, 720, false);
    take(1920, 1080, false);
    // A finger on free screen brings the touch controls up.
    glm::vec2 free = WindowSize() * glm::vec2(0.5f, 0.4f);
    engine().input().PointerDown(7, free);
    ASSERT_TRUE(Run("wait 0.1\n"));
    engine().input().PointerUp(7, free);
    take(1920, 1080, true);
    take(1280, 720, true);
    Finish();

    for (const Shot& s : shots) {
        Picture p = Load(s.name);
        ExpectText(p, s.speed, s.name + " speed");
        ExpectText(p, s.time, s.name + " time");
        ExpectText(p, s.level, s.name + " level number");
        if (s.touch) Check(p, {s.pedal});
    }
}

// The page of every key from the settings and from the pause panel, and the key hint over the
// first level, at the smallest window the game is laid out for.
TEST_F(GameScreensTest, ControlsPagesAndTheLevelOneKeyHint) {
    quality_ = 0;
    ASSERT_TRUE(Open("data", {{"OneTime", 1}}));
    session_->frontend().Resize(1280, 720);
    ASSERT_TRUE(Run("waitfor scene MainMenu 10\nwait 0.5\npress MainMenu.OnSettingsButtonClicked\nwait 1.2\n"
                    "press ControlsSettings.OnOnScreenControlsClick(1)\n"));
    const UiRect choice = Rect("MenuCanvas/SettingsPanel/Window/OnScreen");
    ASSERT_TRUE(Snap("settings"));
    ASSERT_TRUE(Run("expect pref OnScreenControls 1\npress ControlsSettings.OnControlsPageClick\nwait 0.3\n"));
    const std::string page = "MenuCanvas/SettingsPanel/ControlsPage/";
    const UiRect settingsRow = Rect(page + "R01C1"), settingsTitle = Rect(page + "Title");
    ASSERT_TRUE(Snap("controls-settings"));
    ASSERT_TRUE(Run("press ControlsSettings.OnControlsPageBackClick\npress OnBackButtonClicked(4)\nwait 1.2\n" +
                    ToLevel(1)));
    const UiRect hint = Rect("PlayCanvas/PlayPanel/KeyHint/Keys");
    EXPECT_TRUE(engine().FindPath("PlayCanvas/PlayPanel/KeyHint")->activeInHierarchy());
    ASSERT_TRUE(Snap("key-hint"));
    ASSERT_TRUE(Run("key Escape down\nkey Escape up\nwait 2.2\n"));
    ads::MobileAds::Close();  // the pause's advert, when one had loaded by then
    ASSERT_TRUE(Run("wait 0.2\npress PlayUI.OnControlsButtonClick\nwait 0.3\n"));
    const UiRect pauseRow = Rect("PlayCanvas/ControlsPanel/Card/R01C1");
    ASSERT_TRUE(Snap("controls-pause"));
    ASSERT_TRUE(Run("press PlayUI.OnControlsBackButtonClick\nwait 0.2\nexpect active PlayCanvas/PausePanel true\n"));
    Finish();

    ExpectText(Load("settings"), choice, "on-screen controls heading");
    Picture a = Load("controls-settings");
    ExpectText(a, settingsTitle, "settings controls page title");
    ExpectText(a, settingsRow, "settings controls page keys");
    Picture b = Load("key-hint");
    ExpectText(b, hint, "key hint");
    Picture c = Load("controls-pause");
    ExpectText(c, pauseRow, "pause controls page keys");
}

// What every camera of the game shows, by day, at dusk and in the storm: the menu's live view and
// showroom, and on each level the chase camera, the driver's seat and the finish camera. None of
// these is a night scene, so no more than a quarter of any view may be near-black, no channel
// above 40 (the old cockpit looked at the inside of an opaque dark windscreen, half the screen).
class CameraViewsTest : public GameScreensTest {
protected:
    std::vector<std::string> shots;
    int rainDrops = 0;

    ::testing::AssertionResult Shot(const std::string& name) {
        shots.push_back(name);
        return Snap(name);
    }
    // From the level grid: the chase camera and the driver's seat on the way, then the finish camera.
    void ShootLevel(int level) {
        SCOPED_TRACE("level " + std::to_string(level));
        const std::string name = "level" + std::to_string(level);
        ASSERT_TRUE(Run(PickLevel(level) + "wait 3.5\nkey Up down\nwait 1"));
        ASSERT_TRUE(Shot(name + "-chase"));
        ASSERT_TRUE(Run("press OnChangeCameraButtonClicked\nwait 1.5"));
        ASSERT_TRUE(Shot(name + "-cockpit"));
        if (auto* glass = Player::Instance->gameObject().GetComponentInChildren<WindscreenRain>())
            rainDrops = std::max(rainDrops, static_cast<int>(glass->DropPositions().size()));
        ASSERT_TRUE(Run("key Up up"));
        LevelManager& lm = *LevelManager::Instance;
        GameObject* f = lm.Levels.at(static_cast<size_t>(lm.SelectedLevel))->FindPath("Finish");
        ASSERT_NE(f, nullptr);
        Player::Instance->body()->Teleport(f->transform().position() - glm::vec3(0, 1.0f, 0), f->transform().rotation());
        ASSERT_TRUE(Run("wait 1"));
        ASSERT_TRUE(Shot(name + "-finish"));
    }
    void ToGrid() {
        ASSERT_TRUE(Open("data", EveryLevelOpen(), 1.0 / 20.0));
        ASSERT_TRUE(Run("waitfor scene MainMenu 15\nwait 1.5\npress MainMenu.OnMainMenuPlayButtonClicked\nwait 1.5\n"
                        "press MainMenu.OnBusSelectionPlayButtonClicked\nwait 1.5"));
    }
    void ExpectMostlyLit() {
        Finish();
        for (const std::string& name : shots) {
            SCOPED_TRACE(name);
            Picture p = Load(name);
            if (p.empty()) continue;
            const float dark = Share(p, {{0, 0}, {float(p.w), float(p.h)}},
                                     [](glm::vec3 c) { return std::max({c.r, c.g, c.b}) < 40; });
            std::printf("[ dark     ] %s %.1f %%\n", name.c_str(), 100.0f * dark);
            EXPECT_LE(dark, 0.25f) << name << " is mostly near-black";
        }
    }
};

TEST_F(CameraViewsTest, MenuCamerasAndAClearDayShowMoreThanDarkness) {
    ASSERT_TRUE(Open("data", EveryLevelOpen(), 1.0 / 20.0));
    ASSERT_TRUE(Run("waitfor scene MainMenu 15\nwait 1.5"));
    ASSERT_TRUE(Shot("menu-home"));
    ASSERT_TRUE(Run("press MainMenu.OnMainMenuPlayButtonClicked\nwait 1.5"));
    ASSERT_TRUE(Shot("menu-showroom"));
    ASSERT_TRUE(Run("press MainMenu.OnBusSelectionPlayButtonClicked\nwait 1.5"));
    ShootLevel(1);
    ExpectMostlyLit();
}

TEST_F(CameraViewsTest, DuskShowsMoreThanDarkness) {
    ToGrid();
    ShootLevel(2);
    EXPECT_EQ(rainDrops, 0) << "rain on the windscreen in the dry";
    ExpectMostlyLit();
}

// In the storm the driver's seat also shows rain on the windscreen.
TEST_F(CameraViewsTest, StormShowsMoreThanDarknessWithRainOnTheGlass) {
    ToGrid();
    ShootLevel(3);
    EXPECT_GT(rainDrops, 5) << "no rain on the windscreen in the storm";
    ExpectMostlyLit();
}

}  // namespace
}  // namespace sky
