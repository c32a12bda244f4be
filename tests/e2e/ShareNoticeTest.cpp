// The notice that says where a share went rests over each page it can come up on, played headless
// from a later start with every press going through the pointer: it hides none of that page's
// texts and buttons.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/platform/JavaBridge.h"
#include "engine/ui/Button.h"
#include "engine/ui/Input.h"
#include "engine/ui/Text.h"
#include "e2e/LaterStart.h"

using namespace sky;

namespace {

struct ShareNoticeTest : test::LaterStartTest {
    void SetUp() override {
        SessionOptions o;
        o.ads = {0.0, 0, 5.0};  // no advert comes up over the pause panel
        Start({}, {}, o);
    }
    const ShareNotice& Notice() { return dynamic_cast<java::DesktopBridge&>(engine().javaBridge()).notice(); }

    // Every text and button shown now that the notice's card lies over, by path.
    void ExpectNothingHidden(const std::string& page) {
        SCOPED_TRACE(page);
        ASSERT_TRUE(Notice().visible());
        const UiRect at = Notice().rect();
        EXPECT_GE(at.min.x, 0.0f);
        EXPECT_GE(at.min.y, 0.0f);
        EXPECT_LE(at.max.x, 1920.0f);
        EXPECT_LE(at.max.y, 1080.0f);
        const glm::vec2 window = engine().input().windowSize();
        int seen = 0;
        auto check = [&](const GameObject& o) {
            const UiRect w = CanvasToWindow(ComputeUiSpace(o, window).CanvasRect(), window);
            const UiRect r{WindowToOverlay(w.min, window), WindowToOverlay(w.max, window)};
            ++seen;
            EXPECT_FALSE(at.Overlaps(r)) << "the notice hides " << o.Path();
        };
        for (Text* t : engine().FindObjectsOfType<Text>())
            if (!t->text.empty()) check(t->gameObject());
        for (Button* b : engine().FindObjectsOfType<Button>()) check(b->gameObject());
        EXPECT_GT(seen, 10);
    }
};

TEST_F(ShareNoticeTest, RestsClearOfTheHomePageThePausePanelAndTheDrivingScreen) {
    Run("press MainMenu.OnShareButtonClick\nwait 0.3");
    ExpectNothingHidden("home page");
    Run("wait 3.5\npress MainMenu.OnMainMenuPlayButtonClicked\nwait 1.2\n"
        "press MainMenu.OnBusSelectionPlayButtonClicked\nwait 1.2\npress MainMenu.OnLevelButtonClick(1)\n"
        "press MainMenu.OnLevelSelectionPlayButtonClicked\nwaitfor scene GamePlay 10\nwait 1\n"
        "key Escape down\nkey Escape up\nwait 1.5\npress PlayUI.OnShareButtonClick\nwait 0.3");
    ExpectNothingHidden("pause panel");
    // Back to driving while it still shows: it moves off the driving display.
    Run("press PlayUI.OnResumeButtonClick\nwait 0.5");
    ExpectNothingHidden("driving screen");
}

}  // namespace
