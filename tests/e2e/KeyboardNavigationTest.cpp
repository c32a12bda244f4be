// The real game played from its first start with the keyboard alone: every key goes through the
// scripted-session path into Input, as the desktop shell feeds it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/GameSession.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/render/Overlay.h"
#include "engine/ui/Button.h"
#include "engine/ui/FocusNavigator.h"
#include "engine/ui/Input.h"
#include "engine/ui/UiSystem.h"

using namespace sky;

namespace {

struct KeyboardNavigationTest : ::testing::Test {
    std::unique_ptr<GameSession> session;

    void SetUp() override {
        session = std::make_unique<GameSession>();
        ASSERT_TRUE(session->ok()) << session->error();
        ASSERT_TRUE(session->Start("Loading")) << session->error();
    }

    Engine& engine() { return session->engine(); }

    // Script lines tapping each key: down, a few frames held, up.
    static std::string Taps(std::initializer_list<const char*> keys) {
        std::string s;
        for (const char* k : keys) s += std::string("key ") + k + " down\nwait 0.05\nkey " + k + " up\nwait 0.05\n";
        return s;
    }
    void Run(const std::string& script) {
        std::string failure;
        ASSERT_TRUE(session->RunScript(script, 60.0, &failure)) << failure;
    }
    std::string Focused() {
        Button* b = engine().ui().focus().shown();
        return b ? b->gameObject().Path() : "<none>";
    }
    bool Active(const std::string& path) {
        GameObject* o = engine().FindPath(path);
        return o && o->activeInHierarchy();
    }
    bool AdvertShown() {
        for (Overlay* o : engine().overlays())
            if (o->visible() && o->Covers({960, 540})) return true;
        return false;
    }
};

}  // namespace

TEST_F(KeyboardNavigationTest, FromTheFirstStartToLevelOneWithKeysAlone) {
    Run("wait 0.5\n" + Taps({"Down"}));
    // The first press shows the focus where it starts (the button nearest the middle) and moves nothing.
    EXPECT_EQ(Focused(), "StartUp/GdprPanel/Window/Instructions/PrivacyPolicy");
    Run(Taps({"Left"}));
    EXPECT_EQ(Focused(), "StartUp/GdprPanel/Window/Instructions/ShowRelevant");
    Run(Taps({"Return"}) + "waitfor scene MainMenu 10\nwait 1\n");
    EXPECT_EQ(engine().prefs().GetString("Gdpr"), "ShowRelevant");
    // The consent panel has gone with its buttons; the focus came along to each page's main button.
    EXPECT_EQ(Focused(), "MenuCanvas/Home/Play");
    Run(Taps({"KeypadEnter"}) + "wait 1.5\n");
    EXPECT_EQ(Focused(), "MenuCanvas/Showroom/Play");
    Run(Taps({"Return"}) + "wait 1.5\n");
    EXPECT_EQ(Focused(), "MenuCanvas/Levels/Play");
    // Up skips the locked levels, which cannot be clicked, to the one open level.
    Run(Taps({"Up"}));
    EXPECT_EQ(Focused(), "MenuCanvas/Levels/Grid/Level1");
    Run(Taps({"Return", "Down", "Return"}) + "waitfor scene GamePlay 15\n");
    EXPECT_EQ(engine().activeSceneName(), "GamePlay");
}

TEST_F(KeyboardNavigationTest, DrivingKeepsTheKeysAndThePausePanelTakesThemBack) {
    // Play on each page, the focus already there: home, showroom, the level grid with level 1 chosen.
    Run("wait 0.5\n" + Taps({"Down", "Left", "Return"}) + "waitfor scene MainMenu 10\nwait 1\n" + Taps({"Return"}) +
        "wait 1.5\n" + Taps({"Return"}) + "wait 1.5\n" + Taps({"Return"}) + "waitfor scene GamePlay 15\nwait 0.5\n");
    ASSERT_EQ(engine().activeSceneName(), "GamePlay");
    // The loading advert covers the road; once its close button is up, Esc works it, and that
    // same press does not also pause the level beneath.
    ASSERT_TRUE(AdvertShown());
    Run(Taps({"Escape"}));
    EXPECT_FALSE(AdvertShown());
    EXPECT_TRUE(Active("PlayCanvas/PlayPanel"));
    EXPECT_FALSE(Active("PlayCanvas/PausePanel"));

    // Driving: the arrows and Enter are the bus's, no focus appears.
    Run(Taps({"Down", "Return"}));
    EXPECT_EQ(Focused(), "<none>");
    EXPECT_TRUE(Active("PlayCanvas/PlayPanel"));

    // Esc pauses, and the pause card comes up with the focus on Resume.
    Run(Taps({"Escape"}) + "waitfor active PlayCanvas/PausePanel true 5\nwait 0.5\n");
    EXPECT_EQ(engine().time().timeScale(), 0.0f);
    EXPECT_EQ(Focused(), "PlayCanvas/PausePanel/Card/ResumeButton");
    Run(Taps({"Down"}));
    EXPECT_NE(Focused(), "PlayCanvas/PausePanel/Card/ResumeButton");
    EXPECT_NE(Focused().find("PlayCanvas/PausePanel/"), std::string::npos) << Focused();
    Run(Taps({"Up", "Up", "Up"}));
    EXPECT_EQ(Focused(), "PlayCanvas/PausePanel/Card/ResumeButton");
    Run(Taps({"Return"}));
    EXPECT_TRUE(Active("PlayCanvas/PlayPanel"));
    EXPECT_FALSE(Active("PlayCanvas/PausePanel"));
    EXPECT_EQ(engine().time().timeScale(), 1.0f);
    EXPECT_EQ(Focused(), "<none>");
}

TEST_F(KeyboardNavigationTest, PointerUseHidesTheFocusAndTheNextPressBringsItBack) {
    Run("wait 0.5\n" + Taps({"Down", "Right"}));
    const std::string focused = Focused();
    ASSERT_EQ(focused, "StartUp/GdprPanel/Window/Instructions/ShowIrrelevant");
    Button* b = engine().ui().focus().shown();
    EXPECT_EQ(b->state(), Button::State::Highlighted);

    engine().input().PointerMove(Input::kMousePointer, {100, 100});
    session->Frames(1);
    EXPECT_EQ(Focused(), "<none>");
    EXPECT_EQ(b->state(), Button::State::Normal);
    // Holding still leaves it hidden; the next navigation press shows the same button again.
    session->Frames(10);
    EXPECT_EQ(Focused(), "<none>");
    Run(Taps({"Down"}));
    EXPECT_EQ(Focused(), focused);

    // A finger touching somewhere hides it as well.
    engine().input().PointerDown(7, {100, 100});
    session->Frames(1);
    engine().input().PointerUp(7, {100, 100});
    session->Frames(1);
    EXPECT_EQ(Focused(), "<none>");
    EXPECT_EQ(engine().prefs().GetString("Gdpr"), "ShowRelevant") << "nothing was chosen on the way";
}
