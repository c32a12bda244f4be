/*
 * Checks the house adverts both as content and as input: the shipped catalogue has to load without
 * a log line and its texts have to fit where they are drawn, while damaged catalogues lose single
 * entries or end in no fill. The drawing checks need no window, since the draw functions paint
 * into a PaintRecorder and OverlayTextFaults then compares the recorded shapes and texts, in
 * painting order, with the layout of the real font. The bad-input tests write temporary files
 * through their fixture, which removes them after each test.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "AdsFixture.h"
#include "PaintRecorder.h"
#include "ads/AdOverlays.h"
#include "ads/HouseAds.h"
#include "ads/InterstitialAd.h"
#include "engine/platform/Log.h"
#include "support/TextFit.h"

namespace sky::ads::testing {
namespace {

using test::TextFault;

TEST(CreativesTest, ShippedHouseAdsAreAllUsable) {
    LogCapture log;
    auto catalogue = detail::LoadCreatives(ShippedCreatives());
    // The streamed message is evaluated only when the expectation fails, so front() is not called
    // on an empty list.
    EXPECT_TRUE(log.lines().empty()) << log.lines().front();
    EXPECT_GE(catalogue.creatives.size(), 6u);
    EXPECT_LE(catalogue.creatives.size(), 12u);
    std::set<std::string> ids;
    for (const auto& c : catalogue.creatives) {
        // insert() reports false in second when the id is already in the set, so the later of two
        // equal ids is the one named.
        EXPECT_TRUE(ids.insert(c.id).second) << "duplicate " << c.id;
        EXPECT_TRUE(c.storeUrl.starts_with("https://skybus.example.com/games/"))
            << c.storeUrl;
        EXPECT_NE(c.background, c.accent) << c.id;
    }
}

// Each text of a banner or an advert page lies inside the shape it is drawn on (the topmost one
// under its anchor), clear of every shape drawn over that one and of the other texts, and reads at
// the window sizes players use. Text is measured as the painter lays it out.
std::vector<std::string> OverlayTextFaults(FontAtlas& font, const PaintRecorder& paint, const std::string& what) {
    // Faults are collected instead of asserted here, so one run lists every text that needs
    // attention.
    std::vector<std::string> faults;
    for (glm::vec2 win : {glm::vec2(1280, 720), glm::vec2(1920, 1080)}) {
        // Shapes are recorded in overlay coordinates, while the text layout is made for a window
        // size. Both corners are converted so that the two can be compared.
        auto toWindow = [&](const PaintRecorder::Rect& r) {
            return UiRect{OverlayToWindow(r.topLeft, win), OverlayToWindow(r.topLeft + r.size, win)};
        };
        // The right and bottom edges are excluded, so an anchor on the line between two touching
        // shapes belongs to one of them only.
        auto contains = [](const PaintRecorder::Rect& r, glm::vec2 p) {
            return p.x >= r.topLeft.x && p.y >= r.topLeft.y && p.x < r.topLeft.x + r.size.x && p.y < r.topLeft.y + r.size.y;
        };
        // Holds the texts already placed at this window size. Each text is compared with the
        // earlier ones only, which tests every pair once.
        std::vector<UiRect> inks;
        for (const auto& t : paint.calls) {
            const std::string at = what + " at " + std::to_string(static_cast<int>(win.x)) + "x" +
                                   std::to_string(static_cast<int>(win.y)) + ": \"" + t.utf8 + "\" ";
            // The rectangles are stored in painting order, so the last match is the topmost shape
            // under the anchor. Shapes painted after the text are left out by the order test.
            const PaintRecorder::Rect* box = nullptr;
            for (const auto& r : paint.rects)
                if (r.order < t.order && contains(r, t.anchor)) box = &r;
            if (!box) {
                faults.push_back(at + "is drawn on no shape");
                // Without a shape there are no bounds to measure against, so the text is not laid
                // out and takes no part in the overlap checks.
                continue;
            }
            const TextLayout layout = LayOutOverlayText(font, t.utf8, t.anchor, t.pixelSize, t.align, win);
            if (std::string fault = TextFault(layout, toWindow(*box)); !fault.empty()) faults.push_back(at + fault);
            // A later shape beside the anchor, such as a button at the end of a row, may still cut
            // into a long text. Its area counts as taken whether it was painted before or after
            // the text, because the text belongs to its own shape alone.
            for (const auto& r : paint.rects)
                if (r.order > box->order && !contains(r, t.anchor) && toWindow(r).Overlaps(layout.ink))
                    faults.push_back(at + "runs under a shape drawn over its own");
            for (const UiRect& other : inks)
                if (other.Overlaps(layout.ink)) faults.push_back(at + "runs into another text");
            inks.push_back(layout.ink);
        }
    }
    return faults;
}

TEST(CreativesTest, EveryCreativeReadsAndFitsOnBothBannerSizesAndItsPage) {
    FontAtlas font;
    std::string error;
    ASSERT_TRUE(font.Load(SKYBUS_FONT_PATH, SKYBUS_BOLD_FONT_PATH, &error)) << error;
    auto catalogue = detail::LoadCreatives(ShippedCreatives());
    // Stops the test here, since front() below needs at least one creative.
    ASSERT_FALSE(catalogue.creatives.empty());
    // An extra creative without a tagline covers the layout for that case. It is a copy, so the
    // push_back below cannot invalidate it, and its changed id tells its faults from those of the
    // original.
    detail::Creative untagged = catalogue.creatives.front();
    untagged.tagline.clear();
    untagged.id += " (no tagline)";
    catalogue.creatives.push_back(untagged);
    std::vector<std::string> faults;
    for (const auto& c : catalogue.creatives) {
        for (AdSize size : {AdSize::Banner, AdSize::Smart}) {
            PaintRecorder paint;
            detail::DrawBanner(paint, c, size, BannerRect(size, AdPosition::Top));
            for (auto& f : OverlayTextFaults(font, paint, c.id + " " + ToString(size) + " banner")) faults.push_back(f);
        }
        PaintRecorder page;
        detail::DrawCreativePage(page, c);
        for (auto& f : OverlayTextFaults(font, page, c.id + " page")) faults.push_back(f);
    }
    std::string all;
    for (auto& f : faults) all += "\n  " + f;
    EXPECT_TRUE(faults.empty()) << faults.size() << " advert texts do not read or fit:" << all;
}

class BadCreativesTest : public AdsTest {
protected:
    std::filesystem::path Write(const std::string& text) {
        // The test's name keeps the files of different tests apart. Two calls within one test give
        // the same path, so the second text replaces the first.
        auto path = std::filesystem::temp_directory_path() /
                    ("skybus-houseads-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".json");
        // The temporary stream is closed at the end of this statement, so the text is written out
        // before the path is handed to a reader.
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

// The second and third entries each have a single bad field, so the field named in the log must be
// the cause of the skip. Places count from zero over the entries of the file, not over those kept:
// "badstore" is creatives[2] although only one creative was accepted before it.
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
    // The first file exists but does not parse, the second does not exist. Both have to end in the
    // same way, with a working service that has nothing to show.
    for (const std::string& file : {Write("{ not json").string(), std::string("/nonexistent/houseads.json")}) {
        SCOPED_TRACE(file);
        MobileAds::Initialize("app-test", Config(), file);
        InterstitialAd ad("interstitial-unit");
        std::string message;
        ad.OnAdFailedToLoad += [&](void*, const AdFailedToLoadEventArgs& e) { message = e.message; };
        ad.LoadAd(NonPersonalised());
        // No time passes in this tick; it gives the load its chance to settle and raise the failed
        // event.
        MobileAds::Tick(0.0);
        EXPECT_FALSE(ad.IsLoaded());
        EXPECT_NE(message.find("No fill"), std::string::npos);
        // A second Initialize keeps the first configuration, so without this the second file would
        // not be tried.
        MobileAds::Shutdown();
    }
}

}  // namespace
}  // namespace sky::ads::testing
