#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ads/MobileAds.h"
#include "engine/platform/Application.h"
#include "menus/MenuTestSupport.h"

namespace sky::test {
namespace {

// Every address the game can open is on our own site: no store, studio or tracker of anyone else.
const std::string kSite = "https://skybus.example.com/";

// Every "scheme://host" the text names.
std::vector<std::string> SitesIn(const std::string& text) {
    static const std::regex address(R"([A-Za-z][A-Za-z0-9+.-]*://[^/\s"'?#]*)");
    std::vector<std::string> sites;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), address); it != std::sregex_iterator(); ++it)
        sites.push_back((*it)[0].str());
    return sites;
}

TEST(Addresses, NoShippedFileNamesASiteButOurs) {
    EXPECT_EQ(SitesIn("see market://details?id=x and https://skybus.example.com/a").size(), 2u);
    int addresses = 0;
    for (auto& entry : std::filesystem::recursive_directory_iterator(DefaultAssetsDir())) {
        if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        for (const std::string& a : SitesIn(text.str())) {
            EXPECT_EQ(a + "/", kSite) << entry.path();
            ++addresses;
        }
    }
    EXPECT_GT(addresses, 0);
}

using Links = MenuSession;

// Every link button, pressed as a player would, opens a page of our site; the start-up screen, the
// menu and the pause panel open the same privacy page.
TEST_F(Links, EveryLinkButtonOpensOurSiteAndOnePrivacyPage) {
    const auto& opened = [&]() -> const std::vector<std::string>& { return engine().application().openedUrls(); };
    std::set<std::string> privacy;
    auto open = [&](const std::string& what, std::set<std::string>* into = nullptr) {
        SCOPED_TRACE(what);
        const size_t before = opened().size();
        Press(what);
        ASSERT_EQ(opened().size(), before + 1);
        EXPECT_TRUE(opened().back().starts_with(kSite)) << opened().back();
        if (into) into->insert(opened().back());
    };

    Boot();
    open("LoadingGame.OpenPrivacyPolicy", &privacy);
    Press("LoadingGame.RelevantOrIrrelevantAds(ShowIrrelevant)");
    session->RunFor(5.5);
    ASSERT_EQ(engine().activeSceneName(), "MainMenu");
    open("MainMenu.OnRateUsButtonClicked");
    open("MainMenu.OnMoreGamesButtonClicked");
    Press("MainMenu.OnPrivacyButtonClicked");
    session->RunFor(1.1);
    open("PrivacyAndGdprPanel.OpenPrivacyPolicy", &privacy);

    ASSERT_TRUE(engine().LoadSceneNow("GamePlay")) << engine().lastLoadError();
    session->Frames(2);
    Press("PlayUI.OnPauseButtonClick");
    session->RunFor(4.0);
    ads::MobileAds::Close();  // the pause's interstitial, if one came up
    session->RunFor(0.2);
    open("PlayUI.OnRateUsButtonClick");
    open("PlayUI.OnMoreGamesButtonClick");
    open("PlayUI.OnPrivacyPolicyButtonClick", &privacy);
    std::set<std::string> promotions;
    for (int i = 0; i < 12; ++i) open("PlayUI.OnCrossPromotionButtonClick(" + std::to_string(i) + ")", &promotions);
    EXPECT_EQ(promotions.size(), 12u) << "each game its own page";
    EXPECT_EQ(privacy.size(), 1u);
}

}  // namespace
}  // namespace sky::test
