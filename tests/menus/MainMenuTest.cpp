/*
 * Drives the booted menu by button presses and direct calls, lets session time run, then reads
 * back positions, texts, active objects and stored preferences. Pages slide along x, resting at 0
 * in view and at -4000 when put away; banners slide along y and wait at 2000; pop-ups scale
 * between 0 and 1. A check made straight after a press would catch these halfway, which is why the
 * tests run about a second first. Stored values are seeded through the callback given to the boot
 * call, so that the menu finds them when it starts.
 */
#include <optional>

#include "app/ScriptRunner.h"

#include "core/SoundManager.h"
#include "engine/audio/Source.h"
#include "engine/platform/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "gameplay/LevelManager.h"
#include "gameplay/Player.h"
#include "engine/ui/Input.h"
#include "engine/ui/RectTransform.h"
#include "menus/MenuTestSupport.h"
#include "menus/ScaleEffect.h"

namespace sky::test {
namespace {

const std::string kHome = kCanvas + "/Home";
const std::string kShowroom = kCanvas + "/Showroom";
const std::string kLevels = kCanvas + "/Levels";
const std::string kGrid = kLevels + "/Grid/Level";

// Levels count from 1 here, as in the scene's object names; the menu's own indices count from 0,
// so level 3 is index 2.
std::string LevelPath(int n) { return kGrid + std::to_string(n); }

using Menu = MenuSession;

TEST_F(Menu, HomeToShowroomToLevelGridThenPlayLoadsTheLevelThreeRealSecondsLater) {
    BootToMenu();
    EXPECT_FLOAT_EQ(LocalX(kHome), 0.0f);
    EXPECT_FLOAT_EQ(LocalX(kShowroom), -4000.0f);

    Press("MainMenu.OnMainMenuPlayButtonClicked");
    session->RunFor(1.05);
    EXPECT_FLOAT_EQ(LocalX(kShowroom), 0.0f);
    EXPECT_FLOAT_EQ(LocalX(kHome), -4000.0f);

    Press("MainMenu.OnBusSelectionPlayButtonClicked");
    session->RunFor(1.05);
    EXPECT_FLOAT_EQ(LocalX(kLevels), 0.0f);
    EXPECT_FLOAT_EQ(LocalX(kShowroom), -4000.0f);

    Press("MainMenu.OnLevelSelectionPlayButtonClicked");
    double pressedAt = engine().time().realtime();
    EXPECT_TRUE(Active(kCanvas + "/LoadingPanel"));
    // The cover leads on in real time, whatever stopped the game clock.
    engine().time().SetTimeScale(0.0f);
    // An error left from an earlier load must not count as the new request, so only a change of
    // the message does.
    std::string errorBefore = engine().lastLoadError();
    // True once GamePlay is active or a new load error names it. The test times the moment of the
    // request, so a level that fails to load still ends the wait.
    auto requested = [&] {
        return engine().activeSceneName() == "GamePlay" ||
               (engine().lastLoadError() != errorBefore && engine().lastLoadError().find("GamePlay") != std::string::npos);
    };
    while (!requested() && engine().time().realtime() - pressedAt < 6.0) session->Frames(1);
    ASSERT_TRUE(requested()) << "no GamePlay load within 6 s";
    // The request is only noticed at the end of a frame, so the time may be off by up to one and a
    // half fixed steps.
    EXPECT_NEAR(engine().time().realtime() - pressedAt, 3.0, 1.5 * session->fixedDt());
    EXPECT_EQ(gm()->SelectedImpossibleTrackLevel->Id, "1");
}

TEST_F(Menu, RatingsShowWholePercentsRoundedDown) {
    // The cases cover both the rounding and the limits: 0.999 gives 99% rather than 100%, 1.7 is
    // held at 100% and -0.2 at 0%.
    struct Case {
        float rating;
        const char* shown;
    } cases[] = {{0.45f, "45%"}, {1.0f, "100%"}, {0.0f, "0%"}, {0.999f, "99%"}, {1.7f, "100%"}, {-0.2f, "0%"}};
    BootToMenu();
    auto& bus = *gm()->BikesDataList[0];
    for (auto& c : cases) {
        bus.Power = c.rating;
        // Changing the record does not redraw the text by itself; showing the bus again makes the
        // menu read the new rating.
        menu()->ShowCarOnStand();
        EXPECT_EQ(TextAt(kShowroom + "/Ratings/PowerText"), c.shown) << c.rating;
    }
}

TEST_F(Menu, ArrowsWrapAroundAndOnlyUnlockedBusesBecomeTheChoice) {
    BootToMenu();
    Press("MainMenu.OnMainMenuPlayButtonClicked");
    session->RunFor(1.05);
    const std::string stand = "Stage/Turntable/Bus";
    EXPECT_TRUE(Active(stand + "1"));
    EXPECT_EQ(TextAt(kShowroom + "/Ratings/PowerText"), "40%");

    // Left from index 0 wraps to index 2, the last of three buses, which stands on the turntable
    // as Bus3.
    Press("MainMenu.OnLeftArrowButtonClicked");
    EXPECT_EQ(menu()->SelectedIndex, 2);
    EXPECT_TRUE(Active(stand + "3"));
    EXPECT_FALSE(Active(stand + "1"));
    EXPECT_FLOAT_EQ(Obj(stand + "1")->transform().localPosition.y, 1.0f);
    // A locked bus shows its price; the stored choice stays on the last unlocked one.
    EXPECT_TRUE(Active(kShowroom + "/BusLockPanel"));
    EXPECT_FALSE(Active(kShowroom + "/BottomBar"));
    EXPECT_EQ(TextAt(kShowroom + "/BusLockPanel/Price"), "8000");
    // The default of -1 is no valid choice, so a missing key cannot pass for a stored 0.
    EXPECT_EQ(prefs().GetInt("SelectedBike", -1), 0);
    EXPECT_EQ(gm()->SelectedBusIndex, 0);

    Press("MainMenu.OnRightArrowButtonClicked");
    EXPECT_EQ(menu()->SelectedIndex, 0);
    EXPECT_TRUE(Active(stand + "1"));
    EXPECT_TRUE(Active(kShowroom + "/BottomBar"));
    EXPECT_FALSE(Active(kShowroom + "/BusLockPanel"));
}

// With a locked bus on the stand the play button is still there, and the level is driven with the
// last owned bus, not the one on show.
TEST_F(Menu, PlayWithALockedBusOnTheStandDrivesTheLastOwnedBus) {
    BootToMenu();
    Press("MainMenu.OnMainMenuPlayButtonClicked");
    session->RunFor(1.05);
    // One step right from the first bus puts the second on the stand, which is still locked with
    // nothing seeded.
    Press("MainMenu.OnRightArrowButtonClicked");
    ASSERT_TRUE(Active(kShowroom + "/BusLockPanel"));
    ASSERT_FALSE(Active(kShowroom + "/BottomBar"));
    Press("MainMenu.OnBusSelectionPlayButtonClicked");
    session->RunFor(1.05);
    EXPECT_FLOAT_EQ(LocalX(kLevels), 0.0f);
    Press("MainMenu.OnLevelSelectionPlayButtonClicked");
    std::string failure;
    ASSERT_TRUE(session->RunScript("waitfor scene GamePlay 10", 15.0, &failure)) << failure;
    session->Frames(2);
    ASSERT_NE(LevelManager::Instance.get(), nullptr);
    // Index 0 and the object name Bus1 mean the same bus; checking both shows that the level
    // spawned what the menu chose.
    EXPECT_EQ(LevelManager::Instance->SelectedBus, 0);
    EXPECT_EQ(Player::Instance->gameObject().name, "Bus1");
    EXPECT_EQ(prefs().GetInt("SelectedBike", -1), 0);
}

// One purchase of the bus priced 5000: the coins held beforehand and whether they suffice. The two
// cases sit on either side of the limit: 5000 buys it and leaves 0, while 4999 is one short and
// must change nothing.
struct Purchase {
    int balance;
    bool succeeds;
};

class Buying : public MenuSession, public ::testing::WithParamInterface<Purchase> {};

TEST_P(Buying, TheSecondBusCostsExactlyItsPrice) {
    const Purchase p = GetParam();
    // The balance is stored under exactly this spelling; seeded under another key it would go
    // unread and the menu would show its usual 100 coins.
    BootToMenu([&](PreferenceStore& s) { s.SetInt("Curreny", p.balance); });
    Press("MainMenu.OnMainMenuPlayButtonClicked");
    session->RunFor(1.05);
    Press("MainMenu.OnRightArrowButtonClicked");
    ASSERT_EQ(TextAt(kShowroom + "/BusLockPanel/Price"), "5000");
    Press("MainMenu.OnBuyButtonClicked");
    session->Frames(1);
    // The expected banner and the one that must stay away swap with the outcome, so each case also
    // proves that the wrong message is not shown.
    const std::string banner =
        kCanvas + (p.succeeds ? "/NewVehicleUnlockedNotification" : "/NotEnoughCashNotification");
    const std::string quiet =
        kCanvas + (p.succeeds ? "/NotEnoughCashNotification" : "/NewVehicleUnlockedNotification");
    session->RunFor(1.0);
    EXPECT_FLOAT_EQ(LocalY(banner), MainMenu::SHOWROOM_BANNER_SHOWN_Y);
    EXPECT_FLOAT_EQ(LocalY(quiet), 2000.0f);
    if (p.succeeds) {
        EXPECT_EQ(prefs().GetInt("Curreny", -1), 0);
        EXPECT_EQ(prefs().GetInt("Bus2IsLocked", 1), 0);
        // Buying also chooses the bus: index 1 is the second one.
        EXPECT_EQ(prefs().GetInt("SelectedBike", -1), 1);
        EXPECT_FALSE(gm()->BikesDataList[1]->IsLocked);
        EXPECT_EQ(TextAt(kHome + "/Coins/Amount"), "0");
        EXPECT_TRUE(Active(kShowroom + "/BottomBar"));
        EXPECT_FALSE(Active(kShowroom + "/BusLockPanel"));
    } else {
        EXPECT_EQ(prefs().GetInt("Curreny", -1), p.balance);
        // Asks for the key itself, because reading it with a default would hide a refused purchase
        // that had still written a value.
        EXPECT_FALSE(prefs().HasKey("Bus2IsLocked"));
        EXPECT_EQ(prefs().GetInt("SelectedBike", -1), 0);
        EXPECT_TRUE(gm()->BikesDataList[1]->IsLocked);
        EXPECT_TRUE(Active(kShowroom + "/BusLockPanel"));
    }
}

INSTANTIATE_TEST_SUITE_P(Balance, Buying, ::testing::Values(Purchase{5000, true}, Purchase{4999, false}));

TEST_F(Menu, LevelGridOpensEveryUnlockedLevelButPreselectsTheEndOfTheFirstRun) {
    // Unlocks 2, 3 and 5 and leaves a gap at 4. Level 1 needs no entry, being open from the start.
    BootToMenu([](PreferenceStore& p) {
        for (int n : {2, 3, 5}) p.SetInt("Level" + std::to_string(n) + "IsLocked", 0);
    });
    Press("MainMenu.OnMainMenuPlayButtonClicked");
    session->RunFor(1.05);
    Press("MainMenu.OnBusSelectionPlayButtonClicked");
    session->RunFor(1.05);
    for (int n = 1; n <= 6; ++n) {
        bool open = n != 4 && n != 6;
        SCOPED_TRACE("level " + std::to_string(n));
        EXPECT_EQ(Obj(LevelPath(n))->GetComponent<Button>()->interactable, open);
        EXPECT_EQ(Active(LevelPath(n) + "/Lock"), !open);
        // The unbroken run 1, 2, 3 ends at the locked level 4, so 3 is preselected although 5 is
        // open too.
        EXPECT_EQ(Active(LevelPath(n) + "/Glow"), n == 3);
    }
    EXPECT_EQ(gm()->SelectedImpossibleTrackLevel->Id, "3");
    EXPECT_EQ(menu()->MaxLevelUnlockedIndex, 2);

    // Level 5 lies beyond the gap but can still be chosen by hand; the glow must then leave level
    // 3 and light on 5 alone across the whole grid.
    Press("MainMenu.OnLevelButtonClick(5)");
    EXPECT_EQ(gm()->SelectedImpossibleTrackLevel->Id, "5");
    for (int n = 1; n <= 20; ++n) EXPECT_EQ(Active(LevelPath(n) + "/Glow"), n == 5) << n;
    // A locked level cannot be pressed.
    std::string why;
    EXPECT_EQ(ScriptRunner::FindButton(engine(), "MainMenu.OnLevelButtonClick(4)", &why), nullptr);
}

// What is stored before the start and what the menu must make of it; an empty optional leaves the
// key unwritten. A missing quality sets level 1, but an unknown one, such as 3, leaves the engine
// at 0 and the Medium marker lit. A volume of -40, neither on (0) nor off (-80), likewise leaves
// the On marker as the scene has it.
struct SettingsCase {
    const char* name;
    std::optional<int> quality;
    std::optional<float> volume;
    int engineLevel;                // the engine's level after the menu starts (it starts at 0 here)
    bool low, medium, high;         // graphics markers
    bool soundOn, soundOff;         // sound markers
};

class SettingsMarkers : public MenuSession, public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(SettingsMarkers, FollowTheStoredValuesAndIgnoreUnknownOnes) {
    const SettingsCase c = GetParam();
    BootToMenu([&](PreferenceStore& p) {
        if (c.quality) p.SetInt("QualityLevel", *c.quality);
        if (c.volume) p.SetFloat("SoundVolume", *c.volume);
        // Start from another level than the default, so "left alone" and "set to 1" differ.
        engine().screen().SetQualityLevel(0);
    });
    const std::string w = kCanvas + "/SettingsPanel/Window/";
    EXPECT_EQ(engine().screen().qualityLevel(), c.engineLevel);
    EXPECT_EQ(Active(w + "Low/Glow"), c.low);
    EXPECT_EQ(Active(w + "Medium/Glow"), c.medium);
    EXPECT_EQ(Active(w + "High/Glow"), c.high);
    EXPECT_EQ(Active(w + "SoundOn/Glow"), c.soundOn);
    EXPECT_EQ(Active(w + "SoundOff/Glow"), c.soundOff);
}

// The scene starts with the Medium and On markers lit; unknown values leave them so.
INSTANTIATE_TEST_SUITE_P(
    Stored, SettingsMarkers,
    ::testing::Values(SettingsCase{"Missing", std::nullopt, std::nullopt, 1, false, true, false, true, false},
                      SettingsCase{"High", 2, -80.0f, 2, false, false, true, false, true},
                      SettingsCase{"Low", 0, 0.0f, 0, true, false, false, true, false},
                      SettingsCase{"OutOfRange", 3, -40.0f, 0, false, true, false, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Menu, SettingsButtonsApplyStoreAndMarkTheirChoice) {
    BootToMenu();
    Press("MainMenu.OnSettingsButtonClicked");
    session->RunFor(1.05);
    const std::string w = kCanvas + "/SettingsPanel/Window/";
    Press("MainMenu.OnHighGraphicsButtonClick");
    EXPECT_EQ(engine().screen().qualityLevel(), 2);
    EXPECT_EQ(prefs().GetInt("QualityLevel", -1), 2);
    EXPECT_TRUE(Active(w + "High/Glow"));
    EXPECT_FALSE(Active(w + "Medium/Glow"));

    // Argument 0 means off. The choice has to arrive in three places: the stored volume, the
    // mixer's "gameSound" value and the marker.
    Press("MainMenu.OnSoundsOnOffButtonClick(0)");
    EXPECT_FLOAT_EQ(prefs().GetFloat("SoundVolume", 1.0f), -80.0f);
    float db = 0.0f;
    ASSERT_TRUE(engine().audio().GetFloat("gameSound", db));
    EXPECT_FLOAT_EQ(db, -80.0f);
    EXPECT_TRUE(Active(w + "SoundOff/Glow"));
    EXPECT_FALSE(Active(w + "SoundOn/Glow"));

    // Neither on nor off: nothing but the click.
    menu()->OnSoundsOnOffButtonClick(2);
    EXPECT_FLOAT_EQ(prefs().GetFloat("SoundVolume", 1.0f), -80.0f);
    EXPECT_TRUE(Active(w + "SoundOff/Glow"));
}

TEST_F(Menu, OnScreenControlsChoiceIsStoredAndTheControlsPageStandsInForTheSettings) {
    BootToMenu();
    Press("MainMenu.OnSettingsButtonClicked");
    session->RunFor(1.05);
    const std::string w = kCanvas + "/SettingsPanel/Window/";
    EXPECT_TRUE(Active(w + "OnScreenAutomatic/Glow")) << "nothing stored reads as automatic";
    struct Case {
        int arg;
        const char* marked;
    };
    // Automatic comes last because it is already marked at the start; in this order every press
    // has to move the mark.
    for (Case c : {Case{1, "OnScreenAlways"}, Case{2, "OnScreenNever"}, Case{0, "OnScreenAutomatic"}}) {
        Press("ControlsSettings.OnOnScreenControlsClick(" + std::to_string(c.arg) + ")");
        EXPECT_EQ(prefs().GetInt("OnScreenControls", -1), c.arg);
        for (const char* b : {"OnScreenAutomatic", "OnScreenAlways", "OnScreenNever"})
            EXPECT_EQ(Active(w + b + "/Glow"), std::string(b) == c.marked) << b;
    }
    Press("ControlsSettings.OnControlsPageClick");
    EXPECT_TRUE(Active(kCanvas + "/SettingsPanel/ControlsPage"));
    EXPECT_FALSE(Active(kCanvas + "/SettingsPanel/Window"));
    Press("ControlsSettings.OnControlsPageBackClick");
    EXPECT_FALSE(Active(kCanvas + "/SettingsPanel/ControlsPage"));
    EXPECT_TRUE(Active(w + "Close"));
}

TEST_F(Menu, ABannerShownDuringAnEarlierOneLeavesWithTheEarlierHide) {
    BootToMenu();
    const std::string first = kCanvas + "/NotEnoughCashNotification";
    const std::string second = kCanvas + "/EarnedCashNotification";
    // Timeline from here: the first banner is at rest by 1.5 s, when the second is called; the
    // first one's hide falls at 2.0 s and the second one's own at 3.5 s.
    menu()->ShowNotificationMsgFromTop(Obj(first));
    session->RunFor(1.5);
    EXPECT_FLOAT_EQ(LocalY(first), MainMenu::SHOWROOM_BANNER_SHOWN_Y);
    menu()->ShowNotificationMsgFromTop(Obj(second));
    // 0.5 s later the first hide takes both; had the second stayed, it would be at rest by 2.5 s.
    session->RunFor(0.45);
    // Taken at 1.95 s, just before the hide. A height below 2000 proves that the second banner was
    // already coming down, so its later return to 2000 is a real retreat and not a banner that
    // never moved.
    float beforeHide = LocalY(second);
    session->RunFor(0.1);
    session->RunFor(1.0);
    EXPECT_FLOAT_EQ(LocalY(first), 2000.0f);
    EXPECT_FLOAT_EQ(LocalY(second), 2000.0f);
    EXPECT_LT(beforeHide, 2000.0f);
    // The second banner's own hide comes later and finds nothing in view.
    session->RunFor(1.0);
    EXPECT_FLOAT_EQ(LocalY(second), 2000.0f);
}

TEST_F(Menu, BackIndicesFollowTheTableAndNeverClick) {
    BootToMenu();
    // Clicks are heard from the source on the manager's own object; the music has a separate one,
    // so it cannot disturb this check.
    Source* oneShot = SoundManager::Instance()->gameObject().GetComponent<Source>();
    ASSERT_NE(oneShot, nullptr);
    GameObject* home = Obj(kHome);
    GameObject* showroom = Obj(kShowroom);
    GameObject* levels = Obj(kLevels);
    GameObject* popups[] = {Obj(kCanvas + "/SettingsPanel"), Obj(kCanvas + "/DailyRewardPanel"),
                            Obj(kCanvas + "/PrivacyPolicyPanel")};
    // Puts the pages at places where no back action leaves them and opens the pop-ups. A page
    // still at 123, 456 or 789 afterwards was therefore not touched, which 0 or -4000 could not
    // tell.
    auto arrange = [&] {
        home->transform().localPosition.x = 123.0f;
        showroom->transform().localPosition.x = 456.0f;
        levels->transform().localPosition.x = 789.0f;
        for (GameObject* p : popups) p->transform().localScale = glm::vec3(1.0f);
    };
    // Expected result for each index. Back 0 brings the home page in and sends the showroom away;
    // 1 and 2 both bring the showroom in and send the levels away; 4, 5 and 6 each shut one
    // pop-up. Index 3 and those outside the table move nothing.
    struct Case {
        int i;
        float home, showroom, levels;
        bool settingsShut, dailyShut, privacyShut;
    } cases[] = {
        {0, 0.0f, -4000.0f, 789.0f, false, false, false},
        {1, 123.0f, 0.0f, -4000.0f, false, false, false},
        {2, 123.0f, 0.0f, -4000.0f, false, false, false},
        {3, 123.0f, 456.0f, 789.0f, false, false, false},
        {4, 123.0f, 456.0f, 789.0f, true, false, false},
        {5, 123.0f, 456.0f, 789.0f, false, true, false},
        {6, 123.0f, 456.0f, 789.0f, false, false, true},
        {7, 123.0f, 456.0f, 789.0f, false, false, false},
        {-1, 123.0f, 456.0f, 789.0f, false, false, false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE("back " + std::to_string(c.i));
        session->RunFor(0.5);  // let any earlier click die away
        arrange();
        // The source has to be silent before the call, or a click still sounding from earlier
        // would be blamed on this one.
        ASSERT_FALSE(oneShot->isPlaying());
        menu()->OnBackButtonClicked(c.i);
        EXPECT_FALSE(oneShot->isPlaying());
        session->RunFor(1.05);
        EXPECT_FLOAT_EQ(home->transform().localPosition.x, c.home);
        EXPECT_FLOAT_EQ(showroom->transform().localPosition.x, c.showroom);
        EXPECT_FLOAT_EQ(levels->transform().localPosition.x, c.levels);
        EXPECT_FLOAT_EQ(popups[0]->transform().localScale.x, c.settingsShut ? 0.0f : 1.0f);
        EXPECT_FLOAT_EQ(popups[1]->transform().localScale.x, c.dailyShut ? 0.0f : 1.0f);
        EXPECT_FLOAT_EQ(popups[2]->transform().localScale.x, c.privacyShut ? 0.0f : 1.0f);
    }
    // The check above can see a click at all: an ordinary button's does show.
    session->RunFor(0.5);
    menu()->OnSettingsButtonClicked();
    EXPECT_TRUE(oneShot->isPlaying());
}

TEST_F(Menu, MusicPlaysAtFullVolumeWheneverTheMenuStarts) {
    BootToMenu();
    Source* music = SoundManager::Instance()->BackgroundLoop.get();
    ASSERT_NE(music, nullptr);
    EXPECT_TRUE(music->isPlaying());
    EXPECT_FLOAT_EQ(music->volume(), 1.0f);
    // What the play screen does under the engine noise; then back to the menu.
    music->SetVolume(0.3f);
    // The same source is read again after the scene change, so the test relies on the sound
    // manager living on across loads.
    engine().LoadScene("MainMenu");
    session->Frames(1);
    EXPECT_FLOAT_EQ(music->volume(), 1.0f);
    EXPECT_TRUE(music->isPlaying());
}

TEST_F(Menu, CoinBalanceChangesShowOnTheNextFrame) {
    BootToMenu();
    EXPECT_EQ(TextAt(kHome + "/Coins/Amount"), "100");
    // The amount is added, not set: 100 at the start plus 250 gives 350. The frame that refreshes
    // the text must also lower the update flag.
    gm()->UpdateCurrencyStatus(250);
    session->Frames(1);
    EXPECT_EQ(TextAt(kHome + "/Coins/Amount"), "350");
    EXPECT_FALSE(gm()->IsCurrencyUpdated);
}

TEST_F(Menu, FreeCoinsPayOneHundredForAWatchedVideo) {
    BootToMenu();
    std::string failure;
    // The script presses the button, gives the video time to open and then completes it. The
    // reward depends on that completion: 100 coins become 200.
    ASSERT_TRUE(session->RunScript("press MainMenu.OnGetFreeCoinsButtonClick\nwait 0.2\nad complete\nwait 0.2\n", 20,
                                   &failure))
        << failure;
    session->RunFor(1.0);
    EXPECT_EQ(prefs().GetInt("Curreny", -1), 200);
    EXPECT_EQ(TextAt(kHome + "/Coins/Amount"), "200");
    EXPECT_FLOAT_EQ(LocalY(kCanvas + "/EarnedCashNotification"), MainMenu::BANNER_SHOWN_Y);
}

TEST_F(Menu, CalendarShowsOnlyInsideTheDailyRewardPopUp) {
    // Stops at the start-up screen, where the calendar has to be checked before the menu opens.
    // With this value stored, the screen moves on to the menu without a press.
    Boot([](PreferenceStore& p) { p.SetInt("OneTime", 1); });
    const std::string popup = "DailyRewards/Popup";
    // Over the start-up screen the calendar is there, but out of sight and out of reach.
    EXPECT_EQ(Obj(popup)->transform().localScale, glm::vec3(0.0f));
    std::string why;
    // A leading "@" finds the button by its object path instead of by its handler.
    EXPECT_EQ(ScriptRunner::FindButton(engine(), "@" + popup + "/Claim", &why), nullptr);
    session->RunFor(5.3);
    ASSERT_EQ(engine().activeSceneName(), "MainMenu");
    EXPECT_EQ(Obj(popup)->transform().localScale, glm::vec3(0.0f));

    Press("MainMenu.OnDailyRewardButtonClick");
    session->RunFor(1.05);
    EXPECT_FLOAT_EQ(Obj(popup)->transform().localScale.x, 1.0f);
    Press("@" + popup + "/Claim");
    session->Frames(1);
    // The claim pays 500 on top of the starting 100.
    EXPECT_EQ(prefs().GetInt("Curreny", -1), 600);
    EXPECT_EQ(TextAt(kHome + "/Coins/Amount"), "600");
    EXPECT_TRUE(Active(popup + "/PrizePanel"));
    Press("@" + popup + "/PrizePanel/Close");
    Press("MainMenu.OnBackButtonClicked(5)");
    session->RunFor(1.05);
    EXPECT_EQ(Obj(popup)->transform().localScale, glm::vec3(0.0f));

    // Leaving the menu takes the calendar's pop-up out of view with it.
    menu()->OnDailyRewardButtonClick();
    session->RunFor(1.05);
    engine().LoadScene("Loading");
    session->Frames(2);
    EXPECT_EQ(Obj(popup)->transform().localScale, glm::vec3(0.0f));
}

TEST_F(Menu, TrackOverviewShowsStarsAndPreselectsTheEndOfTheFirstRun) {
    BootToMenu([](PreferenceStore& p) {
        p.SetInt("Level1IsLocked", 0);
        p.SetInt("Level2IsLocked", 0);
        p.SetInt("Level1EarnedStars", 3);
        p.SetInt("Level2EarnedStars", 99);  // more than the pictures there are
    });
    Press("@" + kCanvas + "/Home/Tracks");
    const std::string grid = kCanvas + "/TrackOverview/ImpossibleTracks/Grid/Level";
    EXPECT_TRUE(Active(kCanvas + "/TrackOverview"));
    EXPECT_FALSE(Active(kCanvas + "/TrackOverview/OffroadTracks"));
    EXPECT_EQ(TextAt(kCanvas + "/TrackOverview/TopBar/Coins/Amount"), "100");
    // Level 2 has 99 stars stored but must light just the three pictures, like level 1 with its 3;
    // level 3 has none stored and stays dark.
    for (int s = 1; s <= 3; ++s) {
        EXPECT_TRUE(Active(grid + "1/StarBase/Star" + std::to_string(s)));
        EXPECT_TRUE(Active(grid + "2/StarBase/Star" + std::to_string(s)));
        EXPECT_FALSE(Active(grid + "3/StarBase/Star" + std::to_string(s)));
    }
    EXPECT_TRUE(Active(grid + "2/Glow"));
    EXPECT_FALSE(Obj(grid + "3")->GetComponent<Button>()->interactable);
    // Levels 1 and 2 are open and 3 is locked, so the first run ends at 2.
    EXPECT_EQ(gm()->SelectedImpossibleTrackLevel->Id, "2");

    Press("LevelSelection.OnLevelButtonClick(1)");
    EXPECT_EQ(gm()->SelectedImpossibleTrackLevel->Id, "1");
    EXPECT_TRUE(Active(grid + "1/Glow"));
    EXPECT_FALSE(Active(grid + "2/Glow"));

    Press("LevelSelection.OnBackButtonClicked");
    EXPECT_FALSE(Active(kCanvas + "/TrackOverview"));
    Press("MainMenu.OnMainMenuPlayButtonClicked");  // the home page is usable again
}

TEST_F(Menu, ScaleEffectMovesATenthOfTheWayEachFrame) {
    // A bare session without the menu is enough here; the effect is tried on an object of its own.
    session = std::make_unique<GameSession>();
    GameObject* obj = engine().CreateObject("Swelling");
    obj->AddComponent<ScaleEffect>()->LerpValue = 2.0f;
    session->Frames(1);
    // From 1 towards 2, a tenth of the way is 1 + 0.1 * (2 - 1) = 1.1. Only x and y follow the
    // target; z is 0 after the frame.
    EXPECT_FLOAT_EQ(obj->transform().localScale.x, 1.1f);
    EXPECT_FLOAT_EQ(obj->transform().localScale.y, 1.1f);
    EXPECT_FLOAT_EQ(obj->transform().localScale.z, 0.0f);
}

// Each notice at rest, on the page it speaks of, with everything the page can show: it covers no
// text and no button there, and it is opaque.
TEST_F(Menu, NoticesRestClearOfThePagesTextsAndButtonsAndAreOpaque) {
    BootToMenu();
    // The showroom as it can be: bottom bar and lock panel both shown, page in view.
    Obj(kShowroom + "/BusLockPanel")->SetActive(true);
    Obj(kShowroom + "/BottomBar")->SetActive(true);
    const glm::vec2 window = engine().input().windowSize();
    // Notices and page elements are measured in the same canvas space for the current window size,
    // so their rectangles can be compared directly.
    auto rectOf = [&](GameObject& o) { return ComputeUiSpace(o, window).CanvasRect(); };
    struct Case {
        const char* notice;
        const std::string& page;
    };
    for (const Case c : {Case{"EarnedCashNotification", kHome}, Case{"AdNotAvailableNotification", kHome},
                         Case{"NewVehicleUnlockedNotification", kShowroom}, Case{"NotEnoughCashNotification", kShowroom}}) {
        SCOPED_TRACE(c.notice);
        // Brings only the notice's own page into view; anything on the other one is far to the
        // side and cannot overlap.
        for (const std::string& page : {kHome, kShowroom}) Obj(page)->transform().localPosition.x = page == c.page ? 0.0f : -4000.0f;
        GameObject* notice = Obj(kCanvas + "/" + c.notice);
        ASSERT_NE(notice, nullptr);
        menu()->ShowNotificationMsgFromTop(notice);
        session->RunFor(1.2);
        // The overlap check means something only at the resting place, so the case stops here if
        // the notice is elsewhere. At 1.2 s it has arrived and its hide, 2 s after the call, has
        // not begun.
        ASSERT_FLOAT_EQ(LocalY(kCanvas + "/" + c.notice), menu()->NoticeRestY(notice));
        EXPECT_FLOAT_EQ(notice->GetComponent<Image>()->color.a, 1.0f);
        const UiRect at = rectOf(*notice);
        // Walks the page with an explicit stack. An inactive object is dropped before its children
        // are added, so hidden branches are skipped whole.
        std::vector<GameObject*> stack{Obj(c.page)};
        int checked = 0;
        while (!stack.empty()) {
            GameObject* o = stack.back();
            stack.pop_back();
            if (!o->activeInHierarchy()) continue;
            for (const auto& child : o->children()) stack.push_back(child.get());
            // Plain pictures and containers may lie under a notice; only texts and buttons have to
            // stay clear.
            if (!o->GetComponent<Text>() && !o->GetComponent<Button>()) continue;
            ++checked;
            EXPECT_FALSE(at.Overlaps(rectOf(*o))) << "covers " << o->Path();
        }
        // Guards against an empty pass: if the walk found hardly any texts or buttons, no overlap
        // would prove nothing.
        EXPECT_GT(checked, 10);
        session->RunFor(2.5);  // gone again before the next
    }
}

}  // namespace
}  // namespace sky::test
