#include <unistd.h>

#include <filesystem>

#include "engine/platform/Application.h"
#include "menus/LoadingGame.h"
#include "menus/MenuTestSupport.h"
#include "menus/PrivacyAndGdprPanel.h"

namespace sky::test {
namespace {

// Steps frames until the active scene is `scene`; returns the game time that took, or -1.
double TimeUntilScene(GameSession& s, const std::string& scene, double limit = 10.0) {
    double start = s.engine().time().time();
    while (s.engine().activeSceneName() != scene) {
        if (s.engine().time().time() - start > limit) return -1.0;
        s.Frames(1);
    }
    return s.engine().time().time() - start;
}

using StartUp = MenuSession;

TEST_F(StartUp, FirstStartAsksOnceAndStoresTheChoiceBeforeAnyAnswer) {
    Boot();
    EXPECT_TRUE(Active("StartUp/GdprPanel"));
    EXPECT_TRUE(Active("StartUp/GdprPanel/Window/Instructions"));
    EXPECT_FALSE(Active("StartUp/GdprPanel/Window/ThankYou"));
    // Marked as shown while the question is still open; the default consent is already stored.
    EXPECT_EQ(prefs().GetInt("OneTime", -1), 1);
    EXPECT_EQ(prefs().GetString("Gdpr"), "ShowRelevant");
    EXPECT_EQ(prefs().GetString("PrivacyLink"), "https://skybus.example.com/privacy");
    // Nothing leads on while the panel waits.
    session->RunFor(8.0);
    EXPECT_EQ(engine().activeSceneName(), "Loading");
}

TEST_F(StartUp, EachConsentButtonStoresItsChoiceAndTheMenuFollowsFiveSecondsLater) {
    for (const char* choice : {"ShowIrrelevant", "ShowRelevant"}) {
        SCOPED_TRACE(choice);
        Boot();
        Press(std::string("LoadingGame.RelevantOrIrrelevantAds(") + choice + ")");
        double pressedAt = engine().time().time();
        EXPECT_EQ(prefs().GetString("Gdpr"), choice);
        // The thank-you goes with the panel as the wait begins.
        EXPECT_FALSE(Active("StartUp/GdprPanel"));
        session->RunFor(2.05);
        EXPECT_TRUE(Active("StartUp/AdPanel"));
        ASSERT_GE(TimeUntilScene(*session, "MainMenu"), 0.0);
        EXPECT_NEAR(engine().time().time() - pressedAt, 5.0, 1.5 * session->fixedDt());
    }
}

TEST_F(StartUp, ConsentTextOtherThanTheExactRelevantChoiceIsStoredAsIrrelevant) {
    struct Case {
        const char* arg;
        const char* stored;
    } cases[] = {{"ShowRelevant", "ShowRelevant"}, {"showrelevant", "ShowIrrelevant"},
                 {"SHOWRELEVANT", "ShowIrrelevant"}, {"", "ShowIrrelevant"}, {"ShowRelevant ", "ShowIrrelevant"}};
    Boot();
    auto* screen = engine().FindObjectOfType<LoadingGame>();
    ASSERT_NE(screen, nullptr);
    for (auto& c : cases) {
        screen->RelevantOrIrrelevantAds(c.arg);
        EXPECT_EQ(prefs().GetString("Gdpr"), c.stored) << '"' << c.arg << '"';
    }
}

TEST_F(StartUp, LaterStartSkipsTheQuestionAndKeepsTheStoredAddress) {
    Boot([](PreferenceStore& p) {
        p.SetInt("OneTime", 1);
        p.SetString("Gdpr", "ShowIrrelevant");
        p.SetString("PrivacyLink", "https://old.example.com/policy");
    });
    double bootedAt = engine().time().time() - session->fixedDt();
    EXPECT_FALSE(Active("StartUp/GdprPanel"));
    EXPECT_FALSE(Active("StartUp/AdPanel"));
    session->RunFor(1.9);
    EXPECT_FALSE(Active("StartUp/AdPanel"));
    session->RunFor(0.2);
    EXPECT_TRUE(Active("StartUp/AdPanel"));
    ASSERT_GE(TimeUntilScene(*session, "MainMenu"), 0.0);
    EXPECT_NEAR(engine().time().time() - bootedAt, 5.0, 1.5 * session->fixedDt());
    EXPECT_EQ(prefs().GetString("Gdpr"), "ShowIrrelevant");
    EXPECT_EQ(prefs().GetString("PrivacyLink"), "https://old.example.com/policy");
}

TEST_F(StartUp, LeavingTheFirstStartUnansweredNeverAsksAgain) {
    auto data = std::filesystem::temp_directory_path() / ("skybus-menus-" + std::to_string(::getpid()));
    std::filesystem::remove_all(data);
    {
        SessionOptions o;
        o.dataDir = data;
        GameSession first(o);
        ASSERT_TRUE(first.Start("Loading"));
        first.Frames(2);
        ASSERT_TRUE(first.engine().FindPath("StartUp/GdprPanel")->activeInHierarchy());
    }  // quit without answering
    {
        SessionOptions o;
        o.dataDir = data;
        GameSession second(o);
        ASSERT_TRUE(second.Start("Loading"));
        second.Frames(2);
        EXPECT_FALSE(second.engine().FindPath("StartUp/GdprPanel")->activeInHierarchy());
        EXPECT_EQ(second.engine().prefs().GetString("Gdpr"), "ShowRelevant");
    }
    std::filesystem::remove_all(data);
}

TEST_F(StartUp, PrivacyButtonsOpenTheFieldAddressAndTheStoredOne) {
    Boot([](PreferenceStore& p) { p.SetString("PrivacyLink", "https://stored.example.com/privacy"); });
    Press("LoadingGame.OpenPrivacyPolicy");
    // The start-up screen opens its own field, not the stored key.
    ASSERT_FALSE(engine().application().openedUrls().empty());
    EXPECT_EQ(engine().application().openedUrls().back(), "https://skybus.example.com/privacy");

    Press("LoadingGame.RelevantOrIrrelevantAds(ShowRelevant)");
    session->RunFor(5.2);
    ASSERT_EQ(engine().activeSceneName(), "MainMenu");
    Press("MainMenu.OnPrivacyButtonClicked");
    session->RunFor(1.1);
    Press("PrivacyAndGdprPanel.OpenPrivacyPolicy");
    EXPECT_EQ(engine().application().openedUrls().back(), "https://stored.example.com/privacy");
}

TEST_F(StartUp, PrivacyPopUpChangesTheConsentAndShrinksAway) {
    BootToMenu();
    const std::string panel = kCanvas + "/PrivacyPolicyPanel";
    Press("MainMenu.OnPrivacyButtonClicked");
    session->RunFor(1.1);
    EXPECT_FLOAT_EQ(Obj(panel)->transform().localScale.x, 1.0f);
    Press("PrivacyAndGdprPanel.RelevantOrIrrelevantAds(ShowIrrelevant)");
    EXPECT_EQ(prefs().GetString("Gdpr"), "ShowIrrelevant");
    // At once, without a tween, and still active so a scale-up brings it back.
    EXPECT_EQ(Obj(panel)->transform().localScale, glm::vec3(0.0f));
    EXPECT_TRUE(Active(panel));
    auto* consent = Obj(panel)->GetComponent<PrivacyAndGdprPanel>();
    consent->OpenPrivacyPanel();
    EXPECT_EQ(Obj(panel)->transform().localScale, glm::vec3(0.0f));
    Press("MainMenu.OnPrivacyButtonClicked");
    session->RunFor(1.1);
    EXPECT_FLOAT_EQ(Obj(panel)->transform().localScale.y, 1.0f);
}

}  // namespace
}  // namespace sky::test
