#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "AdsFixture.h"
#include "ads/HouseAds.h"
#include "ads/InterstitialAd.h"
#include "engine/platform/Log.h"

namespace sky::ads::testing {
namespace {

TEST(CreativesTest, ShippedHouseAdsAreAllUsable) {
    LogCapture log;
    auto catalogue = detail::LoadCreatives(ShippedCreatives());
    EXPECT_TRUE(log.lines().empty()) << log.lines().front();
    EXPECT_GE(catalogue.creatives.size(), 6u);
    EXPECT_LE(catalogue.creatives.size(), 12u);
    std::set<std::string> ids;
    for (const auto& c : catalogue.creatives) {
        EXPECT_TRUE(ids.insert(c.id).second) << "duplicate " << c.id;
        EXPECT_TRUE(c.storeUrl.starts_with("https://skybus.example.com/games/"))
            << c.storeUrl;
        EXPECT_NE(c.background, c.accent) << c.id;
    }
}

class BadCreativesTest : public AdsTest {
protected:
    std::filesystem::path Write(const std::string& text) {
        auto path = std::filesystem::temp_directory_path() /
                    ("skybus-houseads-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".json");
        std::ofstream(path) << text;
        files_.push_back(path);
        return path;
    }
    void TearDown() override {
        AdsTest::TearDown();
        for (auto& f : files_) std::filesystem::remove(f);
    }
    std::vector<std::filesystem::path> files_;
};

TEST_F(BadCreativesTest, BrokenEntriesAreSkippedWithTheirPlaceNamed) {
    LogCapture log;
    auto path = Write(R"({"creatives": [
        {"id": "ok", "title": "Fine Game", "pitch": "Fine.", "background": "#102030", "accent": "#FFFFFF",
         "store": "https://play.example.com/store/apps/details?id=com.skybus.ok"},
        {"id": "badcolour", "title": "T", "pitch": "P", "background": "blue", "accent": "#FFFFFF",
         "store": "https://play.example.com/x"},
        {"id": "badstore", "title": "T", "pitch": "P", "background": "#000000", "accent": "#FFFFFF",
         "store": "file:///etc/passwd"}
    ]})");
    auto catalogue = detail::LoadCreatives(path);
    ASSERT_EQ(catalogue.creatives.size(), 1u);
    EXPECT_EQ(catalogue.creatives[0].id, "ok");
    EXPECT_TRUE(log.Contains("creatives[1].background"));
    EXPECT_TRUE(log.Contains("creatives[2].store"));
}

TEST_F(BadCreativesTest, WithoutCreativesEveryLoadGoesUnfilled) {
    for (const std::string& file : {Write("{ not json").string(), std::string("/nonexistent/houseads.json")}) {
        SCOPED_TRACE(file);
        MobileAds::Initialize("app-test", Config(), file);
        InterstitialAd ad("interstitial-unit");
        std::string message;
        ad.OnAdFailedToLoad += [&](void*, const AdFailedToLoadEventArgs& e) { message = e.message; };
        ad.LoadAd(NonPersonalised());
        MobileAds::Tick(0.0);
        EXPECT_FALSE(ad.IsLoaded());
        EXPECT_NE(message.find("No fill"), std::string::npos);
        MobileAds::Shutdown();
    }
}

}  // namespace
}  // namespace sky::ads::testing
