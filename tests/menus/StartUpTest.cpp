/*
 * Plays the start-up scene from its first frame to the main menu and checks which consent is
 * stored, what the adverts are asked for and which web address opens. The preference store decides
 * whether the question shows, so tests seed it through Boot before the scene starts, then press
 * buttons and read back the store, the active scene or the recorded advert requests. Waits are
 * measured on the game clock in whole frames. Tests about quitting make their own sessions on one
 * shared data folder instead.
 */
#include <unistd.h>

#include <filesystem>

#include <map>
#include <utility>
#include <vector>

#include "ads/AdState.h"
#include "ads/InterstitialAd.h"
#include "ads/MobileAds.h"
#include "engine/platform/Application.h"
#include "engine/platform/Log.h"
#include "services/AdsManager.h"
#include "menus/LoadingGame.h"
#include "menus/MenuTestSupport.h"
#include "menus/PrivacyAndGdprPanel.h"

namespace sky::test {
namespace {

// Steps frames until the active scene is `scene`; returns the game time that took, or -1.
double TimeUntilScene(GameSession& s, const std::string& scene, double limit = 10.0) {
    double start = s.engine().time().time();
    // The name is checked before a frame is stepped, so a scene that is already active gives 0.
    // The limit runs on the same game clock, so with that clock stopped the loop would not time
    // out.
    while (s.engine().activeSceneName() != scene) {
        if (s.engine().time().time() - start > limit) return -1.0;
        s.Frames(1);
    }
    return s.engine().time().time() - start;
}

using StartUp = MenuSession;

TEST_F(StartUp, FirstStartAsksAndMarksTheQuestionOnlyOnceAnswered) {
    Boot();
    EXPECT_TRUE(Active("StartUp/GdprPanel"));
    EXPECT_TRUE(Active("StartUp/GdprPanel/Window/Instructions"));
    EXPECT_FALSE(Active("StartUp/GdprPanel/Window/ThankYou"));
    // The default consent is stored at once; the question counts as asked only once answered.
    EXPECT_EQ(prefs().GetInt("OneTime", -1), 0);
    EXPECT_EQ(prefs().GetString("Gdpr"), "ShowRelevant");
    EXPECT_EQ(prefs().GetString("PrivacyLink"), "https://skybus.example.com/privacy");
    // Nothing leads on while the panel waits.
    session->RunFor(8.0);
    // 8 s is well past the 5 s after which an answered start moves on, so a countdown running
    // behind the panel would show here.
    EXPECT_EQ(engine().activeSceneName(), "Loading");
    // The fallback of -1 tells a stored 0 from a missing key.
    EXPECT_EQ(prefs().GetInt("OneTime", -1), 0);
    Press("LoadingGame.RelevantOrIrrelevantAds(ShowIrrelevant)");
    EXPECT_EQ(prefs().GetInt("OneTime", -1), 1);
}

// Every advert request of the session so far, as (format, extras).
std::vector<std::pair<ads::AdFormat, std::map<std::string, std::string>>> RequestsSince(size_t from) {
    // Passing the size of an earlier result as `from` leaves just the requests made after it; a
    // `from` at or past the end gives an empty list.
    std::vector<std::pair<ads::AdFormat, std::map<std::string, std::string>>> out;
    auto all = ads::MobileAds::State().requests;
    for (size_t i = from; i < all.size(); ++i) out.emplace_back(all[i].format, all[i].extras);
    return out;
}

TEST_F(StartUp, NoPersonalisedRequestBeforeTheAnswerAndEverythingIsRequestedAgainAfterIt) {
    // A non-personalised request carries npa = 1 and a personalised one no extras at all. Whole
    // maps are compared, so a stray extra entry fails too.
    const std::map<std::string, std::string> npa{{"npa", "1"}}, personalised{};
    struct Case {
        const char* answer;
        std::map<std::string, std::string> after;
    };
    const Case cases[] = {{"ShowIrrelevant", npa}, {"ShowRelevant", personalised}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // A new session for each answer: the counts below start from 0 again, and the second case
        // must not inherit the first one's consent.
        Boot();
        session->Frames(2);  // the first loads have filled
        auto before = RequestsSince(0);
        ASSERT_EQ(before.size(), 4u) << "two banners, the interstitial and the video";
        // The stored default reads "ShowRelevant", but nobody has answered yet.
        for (auto& [format, extras] : before) EXPECT_EQ(extras, npa) << ads::ToString(format);
        auto* service = AdsManager::Instance();
        // Kept to compare addresses after the press; it must not be dereferenced then, because the
        // answer replaces the advert it points to.
        ads::InterstitialAd* loadedBefore = service->PromoInterstitial.get();
        ASSERT_TRUE(loadedBefore && loadedBefore->IsLoaded());
        ASSERT_TRUE(ads::MobileAds::State().videoLoaded);

        // Capturing starts after the first loads, so the log holds what the answer caused. A
        // dropped rewarded video is expected for ShowRelevant and must be absent for
        // ShowIrrelevant, which the loaded video already suits.
        LogCapture log;
        Press(std::string("LoadingGame.RelevantOrIrrelevantAds(") + c.answer + ")");
        auto after = RequestsSince(before.size());
        ASSERT_EQ(after.size(), 4u) << "what was loaded before the answer is requested again";
        for (auto& [format, extras] : after) EXPECT_EQ(extras, c.after) << ads::ToString(format);
        EXPECT_NE(service->PromoInterstitial.get(), loadedBefore);
        // A video chosen without personalisation does not stand in for one the player allowed.
        EXPECT_EQ(log.Contains("ad dropped rewarded"), c.after != npa);
        // Requesting the banners again must not leave them hidden.
        for (auto& b : ads::MobileAds::State().banners) EXPECT_TRUE(b.shown) << b.unitId;

        // After a refusal no request of the whole session is personalised.
        session->RunFor(6.0);
        ASSERT_EQ(engine().activeSceneName(), "MainMenu");
        if (c.after == npa) {
            // Counting from 0 takes in the requests made before the answer as well as those made
            // on the way into the menu.
            for (auto& [format, extras] : RequestsSince(0)) EXPECT_EQ(extras, npa) << ads::ToString(format);
        }
    }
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
        // The advert panel comes up 2 s into the wait; the extra 0.05 s leaves room for rounding
        // to whole frames.
        session->RunFor(2.05);
        EXPECT_TRUE(Active("StartUp/AdPanel"));
        ASSERT_GE(TimeUntilScene(*session, "MainMenu"), 0.0);
        // The scene can change only on a frame, so the time may miss 5 s by a step. One and a half
        // steps let one through but not two.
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
        // Called directly, so texts that no button has to carry can be tried. The exact choice
        // comes first: the second row then has to overwrite a stored ShowRelevant, not merely
        // leave the old value alone.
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
    // Boot has already run one frame, so the wait began one step before the present time.
    double bootedAt = engine().time().time() - session->fixedDt();
    EXPECT_FALSE(Active("StartUp/GdprPanel"));
    EXPECT_FALSE(Active("StartUp/AdPanel"));
    // 1.9 s is just short of the moment the advert panel appears and the 0.2 s that follow carry
    // past it, which pins it to about 2 s.
    session->RunFor(1.9);
    EXPECT_FALSE(Active("StartUp/AdPanel"));
    session->RunFor(0.2);
    EXPECT_TRUE(Active("StartUp/AdPanel"));
    ASSERT_GE(TimeUntilScene(*session, "MainMenu"), 0.0);
    EXPECT_NEAR(engine().time().time() - bootedAt, 5.0, 1.5 * session->fixedDt());
    EXPECT_EQ(prefs().GetString("Gdpr"), "ShowIrrelevant");
    EXPECT_EQ(prefs().GetString("PrivacyLink"), "https://old.example.com/policy");
}

TEST_F(StartUp, QuittingWithTheQuestionOpenAsksAgainUntilAnswered) {
    // The process id keeps test runs going on at the same time out of each other's folder; the
    // removal below clears what an aborted run with the same id left behind.
    auto data = std::filesystem::temp_directory_path() / ("skybus-menus-" + std::to_string(::getpid()));
    std::filesystem::remove_all(data);
    // Each start: whether the question shows, then whether this start answers it.
    const std::pair<bool, bool> starts[] = {{true, false}, {true, false}, {true, true}, {false, false}};
    for (auto [asked, answer] : starts) {
        // Boot uses default options, but here the folder must be named so that each start reads
        // what the one before it stored. The third start answers, so the fourth is the first that
        // expects no question.
        SessionOptions o;
        o.dataDir = data;
        GameSession s(o);
        ASSERT_TRUE(s.Start("Loading"));
        s.Frames(2);
        EXPECT_EQ(s.engine().FindPath("StartUp/GdprPanel")->activeInHierarchy(), asked);
        if (answer) {
            std::string failure;
            ASSERT_TRUE(s.RunScript("press LoadingGame.RelevantOrIrrelevantAds(ShowIrrelevant)", 5.0, &failure)) << failure;
        }
    }  // each session quits as the scope ends
    std::filesystem::remove_all(data);
}

TEST_F(StartUp, StoresOfEarlierVersionsKeepTheirAnswer) {
    // An earlier version marked the question as soon as it showed; such a store is not asked again
    // and its stored consent decides the requests.
    const std::map<std::string, std::string> npa{{"npa", "1"}}, personalised{};
    const std::pair<const char*, std::map<std::string, std::string>> cases[] = {
        {"ShowIrrelevant", npa}, {"ShowRelevant", personalised}};
    for (auto& [consent, extras] : cases) {
        SCOPED_TRACE(consent);
        // The init-capture makes a plain copy of `consent`, since a lambda cannot capture a
        // structured binding by name before C++20.
        Boot([consent = consent](PreferenceStore& p) {
            p.SetInt("OneTime", 1);
            p.SetString("Gdpr", consent);
        });
        EXPECT_FALSE(Active("StartUp/GdprPanel"));
        auto requests = RequestsSince(0);
        // Without this an empty list would pass the loop below unnoticed.
        ASSERT_FALSE(requests.empty());
        for (auto& [format, e] : requests) EXPECT_EQ(e, extras) << ads::ToString(format);
    }
}

TEST_F(StartUp, PrivacyButtonsOpenTheFieldAddressAndTheStoredOne) {
    // The seeded address differs from the screen's own, so the opened address tells which source
    // was used. OneTime is not seeded, so the question still shows and has to be answered on the
    // way to the menu.
    Boot([](PreferenceStore& p) { p.SetString("PrivacyLink", "https://stored.example.com/privacy"); });
    Press("LoadingGame.OpenPrivacyPolicy");
    // The start-up screen opens its own field, not the stored key.
    ASSERT_FALSE(engine().application().openedUrls().empty());
    EXPECT_EQ(engine().application().openedUrls().back(), "https://skybus.example.com/privacy");

    Press("LoadingGame.RelevantOrIrrelevantAds(ShowRelevant)");
    session->RunFor(5.2);
    ASSERT_EQ(engine().activeSceneName(), "MainMenu");
    Press("MainMenu.OnPrivacyButtonClicked");
    // The pop-up needs about a second to scale up, and its button can be pressed only once it is
    // visible.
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
    // This call by itself leaves the scale at zero; the menu's button below is what scales the
    // panel up again.
    consent->OpenPrivacyPanel();
    EXPECT_EQ(Obj(panel)->transform().localScale, glm::vec3(0.0f));
    Press("MainMenu.OnPrivacyButtonClicked");
    session->RunFor(1.1);
    EXPECT_FLOAT_EQ(Obj(panel)->transform().localScale.y, 1.0f);
}

}  // namespace
}  // namespace sky::test
