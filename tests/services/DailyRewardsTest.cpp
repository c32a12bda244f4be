/*
 * Drives the daily reward calendar, its pop-up and a prize listener against a clock set by hand.
 * The calendar's start-up runs in the first frame after it is created and reads the stored claim,
 * so a test writes the store first and builds the objects afterwards. Later moments are reached by
 * moving the clock and reporting a return from the background, which makes the calendar work out
 * the due day again. Claims are followed through to the stored keys, the game's currency, the
 * event's listeners and the texts on screen.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/platform/Log.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/time/DateTime.h"
#include "engine/time/DeviceClock.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GridLayout.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "services/DailyRewardUI.h"
#include "services/DailyRewards.h"
#include "services/DailyRewardsInterface.h"
#include "services/IntegrationDailyRewards.h"
#include "ServicesTestSupport.h"

using namespace sky;
using namespace sky::servicestest;

namespace {

// Days 1 to 6 pay 100 to 600 coins. Day 7, at index 6, has an amount of 0 and a unit of its own,
// so it reaches the wording for a prize without a number.
std::vector<Reward> Week() {
    std::vector<Reward> days;
    for (int d = 1; d <= 7; ++d) days.push_back({"coins", d == 7 ? 0 : 100 * d, "coin"});
    days[6].unit = "golden bus";
    return days;
}

TimeSpan Hours(double h) { return TimeSpan::FromHours(h); }

struct DailyRewardsTest : ServicesTest {
    LogCapture log;
    // The engine owns the clock; this pointer is only for moving it and is valid as long as the
    // engine keeps that clock.
    ManualClock* clock = nullptr;
    // The last argument is the offset from UTC in minutes: 60 appears as +01:00 in the stored
    // text.
    DateTime t0 = *DateTime::FromParts(2026, 3, 10, 10, 0, 0, 0, 60);
    std::vector<int> claimed;

    void SetUp() override {
        ServicesTest::SetUp();
        // The pointer is taken before the move, which leaves c empty.
        auto c = std::make_unique<ManualClock>(t0);
        clock = c.get();
        engine.SetClock(std::move(c));
    }
    // Prizes and listener are in place before the frame, because start-up runs in it. A claim to
    // be found at start-up must already be stored when this is called.
    DailyRewards* Calendar() {
        auto* cal = engine.CreateObject("DailyRewards")->AddComponent<DailyRewards>();
        cal->rewards = Week();
        cal->onClaimPrize.Add([this](int day) { claimed.push_back(day); });
        engine.Frame(1 / 60.0);
        return cal;
    }
    // Writes what an earlier session would have left behind. With debugHours at 0 the key is not
    // written at all, so the calendar meets a store without it.
    void StoreClaim(int day, DateTime when, int debugHours = 0) {
        engine.prefs().SetInt("LastReward", day);
        engine.prefs().SetString("LastRewardTime", when.ToRoundTrip());
        if (debugHours) engine.prefs().SetInt("DebugTime", debugHours);
    }
    // The device clock moves while the game is in the background; coming back re-reads it.
    void ComeBackAt(DateTime when) {
        clock->Set(when);
        engine.NotifyApplicationPause(false);
    }
};

TEST_F(DailyRewardsTest, EmptyStoreMakesDayOneDueAndTheClaimIsStoredAndPaid) {
    DailyRewards* cal = Calendar();
    EXPECT_TRUE(cal->isInitialized);
    EXPECT_EQ(cal->availableReward, 1);
    // Payments are checked as a difference, so the tests do not depend on the starting balance.
    int coins = gm->Currency;
    // Listeners hear of the claim before it is stored or paid.
    bool storedBeforeEvent = true, paidBeforeEvent = true;
    // Both flags start as true, the failing value, so a listener that is never called cannot pass
    // the test.
    cal->onClaimPrize.Add([&](int) {
        storedBeforeEvent = engine.prefs().HasKey("LastReward") || engine.prefs().HasKey("LastRewardTime");
        paidBeforeEvent = gm->Currency != coins;
    });

    cal->ClaimPrize();
    EXPECT_FALSE(storedBeforeEvent);
    EXPECT_FALSE(paidBeforeEvent);
    EXPECT_EQ(claimed, std::vector<int>{1});
    EXPECT_EQ(engine.prefs().GetInt("LastReward"), 1);
    EXPECT_EQ(engine.prefs().GetString("LastRewardTime"), t0.ToRoundTrip());
    EXPECT_EQ(engine.prefs().GetString("LastRewardTime"), "2026-03-10T10:00:00.0000000+01:00");
    EXPECT_TRUE(engine.prefs().HasKey("DebugTime"));
    // The default of -1 tells a stored 0 from a missing key.
    EXPECT_EQ(engine.prefs().GetInt("DebugTime", -1), 0);
    // The game pays 500 for the claim, whatever amount the calendar shows; day 1 reads 100 coins.
    EXPECT_EQ(gm->Currency, coins + 500);
    EXPECT_EQ(engine.prefs().GetInt("Curreny"), coins + 500);
    EXPECT_FALSE(engine.prefs().HasUnsavedChanges());
    EXPECT_EQ(cal->availableReward, 0);
    EXPECT_TRUE(log.Contains(" Reward [100 coins] Claimed!"));
}

// Below 24 hours nothing is due, from 24 up to but not including 48 the next day is, and from 48
// on the run starts over at day 1.
TEST_F(DailyRewardsTest, DueDayFollowsTheHoursSinceTheLastClaim) {
    struct Case {
        double hours;
        int available;
        int lastReward;
        bool reset;
    };
    const Case cases[] = {
        {0.5, 0, 3, false},  {23.99, 0, 3, false}, {24, 4, 3, false},  {47, 4, 3, false},
        {48, 1, 0, true},    {100, 1, 0, true},
        // A claim time ahead of the clock (the date was set back): nothing is due, however far.
        {-0.5, 0, 3, false}, {-25, 0, 3, false},   {-49, 0, 3, false},
    };
    // Stored once and never claimed again, so every row counts from t0. After the reset rows
    // lastReward is back at 3, which shows that a reset changes the calendar's own value and
    // leaves the stored day alone.
    StoreClaim(3, t0);
    DailyRewards* cal = Calendar();
    for (const Case& c : cases) {
        log.Clear();
        ComeBackAt(t0 + Hours(c.hours));
        EXPECT_EQ(cal->availableReward, c.available) << c.hours << " h";
        EXPECT_EQ(cal->lastReward, c.lastReward) << c.hours << " h";
        EXPECT_EQ(log.Contains(" Prize reset "), c.reset) << c.hours << " h";
        // The cast drops the fraction toward zero, so 23.99 is logged as 23 and -0.5 as 0.
        EXPECT_TRUE(log.Contains(" Last claim was " + std::to_string(static_cast<int>(c.hours)) + " hours ago."))
            << c.hours << " h";
    }
    ComeBackAt(t0 + Hours(30));
    EXPECT_TRUE(log.Contains(" Player can claim prize 4"));
}

TEST_F(DailyRewardsTest, SettingTheDateBackAndForthPaysOnlyOncePerDayOfDeviceTime) {
    // Four starts, the date switched back and forth by a day between them, an hour apart.
    StoreClaim(1, t0 - Hours(25));
    DailyRewards* cal = Calendar();
    int paid = 0;
    // The first start is 25 h after the stored claim and pays, which moves the claim to t0. The
    // others are then 24 h before it, 1 h after it and 23 h before it, so none of them is due.
    for (double h : {0.0, -24.0, 1.0, -23.0}) {
        clock->Set(t0 + Hours(h));
        cal->InitializeTimer();  // what each start does
        if (cal->availableReward > 0) {
            cal->ClaimPrize();
            ++paid;
        }
    }
    EXPECT_EQ(paid, 1) << "only the first start, a day after the stored claim, pays";
}

TEST_F(DailyRewardsTest, AfterTheLastDayTheRunStartsAgain) {
    for (int stored : {7, 9}) {  // 9: a stored day beyond a calendar that has since shrunk
        Engine e{EngineOptions{}};
        // Thirty hours lies inside the claim window, so day 1 comes from running past the last day
        // and not from the 48-hour reset.
        e.SetClock(std::make_unique<ManualClock>(t0 + Hours(30)));
        e.prefs().SetInt("LastReward", stored);
        e.prefs().SetString("LastRewardTime", t0.ToRoundTrip());
        auto* cal = e.CreateObject("DailyRewards")->AddComponent<DailyRewards>();
        cal->rewards = Week();
        e.Frame(1 / 60.0);
        EXPECT_EQ(cal->availableReward, 1) << stored;
        EXPECT_EQ(cal->lastReward, 0) << stored;
        cal->ClaimPrize();
        EXPECT_EQ(e.prefs().GetInt("LastReward"), 1) << stored;
    }
}

TEST_F(DailyRewardsTest, DebugTimeShiftsEveryRuleAndTheStoredClaim) {
    // One hour on the clock plus the 24 stored debug hours makes 25, so day 3 is due although the
    // device has barely moved.
    StoreClaim(2, t0, 24);
    clock->Set(t0 + Hours(1));
    DailyRewards* cal = Calendar();
    EXPECT_EQ(cal->debugTime, Hours(24));
    EXPECT_EQ(cal->availableReward, 3) << "25 h on the shifted clock";
    cal->ClaimPrize();
    EXPECT_EQ(claimed, std::vector<int>{3});
    // The claim is stored in shifted time. Otherwise the next check would compare a shifted now
    // with an unshifted claim and see 24 hours too many.
    EXPECT_EQ(engine.prefs().GetString("LastRewardTime"), (t0 + Hours(25)).ToRoundTrip());
    EXPECT_EQ(engine.prefs().GetInt("DebugTime"), 24);
    EXPECT_EQ(cal->GetTimeDifference(), Hours(24));
}

TEST_F(DailyRewardsTest, SecondClaimIsRefusedWithTheErrorLine) {
    DailyRewards* cal = Calendar();
    int coins = gm->Currency;
    cal->ClaimPrize();
    // The first claim left nothing due, so this one may only log: no payment, no event and no
    // change to the stored day.
    cal->ClaimPrize();
    EXPECT_EQ(log.Count("Error! The player is trying to claim the same reward twice."), 1);
    EXPECT_EQ(gm->Currency, coins + 500);
    EXPECT_EQ(claimed.size(), 1u);
    EXPECT_EQ(engine.prefs().GetInt("LastReward"), 1);
}

// A claim time that cannot be parsed also voids the stored day 4. The bad text is quoted in the
// log, and the next claim overwrites it with a valid time.
TEST_F(DailyRewardsTest, UnreadableClaimTimeCountsAsNoClaimYet) {
    engine.prefs().SetString("LastRewardTime", "yesterday at noon");
    engine.prefs().SetInt("LastReward", 4);
    DailyRewards* cal = Calendar();
    EXPECT_EQ(cal->availableReward, 1);
    EXPECT_EQ(cal->lastReward, 0);
    EXPECT_TRUE(log.Contains("yesterday at noon"));
    cal->ClaimPrize();
    EXPECT_EQ(engine.prefs().GetString("LastRewardTime"), t0.ToRoundTrip());
}

TEST_F(DailyRewardsTest, GoingToTheBackgroundRechecksWithoutRereadingTheClock) {
    StoreClaim(1, t0);
    DailyRewards* cal = Calendar();
    EXPECT_EQ(cal->availableReward, 0);
    clock->Set(t0 + Hours(30));
    // Entering the background checks again with the time already held, so the 30 hours stay
    // unnoticed until the return reads the clock.
    engine.NotifyApplicationPause(true);
    EXPECT_EQ(cal->availableReward, 0);
    engine.NotifyApplicationPause(false);
    EXPECT_EQ(cal->availableReward, 2);
}

TEST_F(DailyRewardsTest, ResetDeletesTheThreeKeys) {
    StoreClaim(2, t0, 5);
    DailyRewards* cal = Calendar();
    cal->Reset();
    for (const char* key : {"LastReward", "LastRewardTime", "DebugTime"}) EXPECT_FALSE(engine.prefs().HasKey(key)) << key;
    // The fraction is cut, not rounded: 23 h plus 3599.9 s is 23:59:59.9, and rounding would show
    // 24:00:00.
    EXPECT_EQ(DailyRewards::GetFormattedTime(Hours(23) + TimeSpan::FromSeconds(59 * 60 + 59.9)), "23:59:59");
}

TEST(DailyRewardsFormat, FormattedTimeShowsTwoDigitsPerComponent) {
    struct Case {
        TimeSpan span;
        const char* text;
    };
    // Hours are the total and do not wrap at a day. In a negative span each nonzero part carries
    // its own sign: -90 minutes is -1 hour and -30 minutes.
    const Case cases[] = {
        {TimeSpan::FromSeconds(5), "00:00:05"},
        // A wait of a day or more (the date was set back) shows its whole hours.
        {TimeSpan::FromHours(25) + TimeSpan::FromMinutes(7), "25:07:00"},
        {TimeSpan::FromHours(48) - TimeSpan::FromSeconds(1), "47:59:59"},
        {TimeSpan::FromMinutes(-90), "-01:-30:00"},
        {TimeSpan::FromSeconds(-5), "00:00:-05"},
    };
    for (const Case& c : cases) EXPECT_EQ(DailyRewards::GetFormattedTime(c.span), c.text) << c.text;
}

TEST_F(DailyRewardsTest, SecondCalendarDestroysItselfAndTheFirstSurvivesLoads) {
    DailyRewards* cal = Calendar();
    Ref<DailyRewards> copy = engine.CreateObject("DailyRewards copy")->AddComponent<DailyRewards>();
    engine.Frame(1 / 60.0);
    EXPECT_FALSE(copy);
    LoadScene("MainMenu");
    EXPECT_EQ(DailyRewards::Instance(), cal);
}

// ---- the pop-up -------------------------------------------------------------------------------

struct CalendarPopUpTest : DailyRewardsTest {
    DailyRewards* cal = nullptr;
    DailyRewardsInterface* popUp = nullptr;
    Text* timeDue = nullptr;
    Text* prizeText = nullptr;
    Button* claim = nullptr;
    GameObject* panel = nullptr;
    GameObject* group = nullptr;

    // Wires by hand the object tree the pop-up needs and runs the first frame only when every
    // reference is set. With keepOpen off, the canvas has to show because a prize is due, not by
    // default.
    void Build() {
        GameObject* root = engine.CreateObject("DailyRewards");
        cal = root->AddComponent<DailyRewards>();
        cal->rewards = Week();
        cal->keepOpen = false;
        popUp = root->AddComponent<DailyRewardsInterface>();
        popUp->canvas = engine.CreateObject("Canvas", root)->AddComponent<Canvas>();
        timeDue = engine.CreateObject("TimeDue", root)->AddComponent<Text>();
        claim = engine.CreateObject("Claim", root)->AddComponent<Button>();
        group = engine.CreateObject("Group", root);
        panel = engine.CreateObject("Panel", root);
        prizeText = engine.CreateObject("Text", panel)->AddComponent<Text>();
        panel->SetActive(false);

        // The template for one day, kept inactive. Each copy must refer to its own children; if
        // they shared the template's texts, all seven tiles would read the same.
        GameObject* tmpl = engine.CreateObject("Tile", root);
        auto* tile = tmpl->AddComponent<DailyRewardUI>();
        tile->textDay = engine.CreateObject("Day", tmpl)->AddComponent<Text>();
        tile->textReward = engine.CreateObject("Amount", tmpl)->AddComponent<Text>();
        tile->imageRewardBackground = engine.CreateObject("Background", tmpl)->AddComponent<Image>();
        tile->imageReward = engine.CreateObject("Picture", tmpl)->AddComponent<Image>();
        // Grey is expected on the background of a tile not yet claimed and the green claim colour
        // afterwards, so the two have to differ.
        tile->imageReward->color = Color{0.5f, 0.5f, 0.5f, 1};
        tile->colorClaim = Color{0, 1, 0, 1};
        tile->showRewardName = true;
        GameObject* glow = engine.CreateObject("Glow", tmpl);
        glow->SetActive(false);
        tile->Glow = glow;
        tmpl->SetActive(false);

        popUp->dailyRewardPrefab = tmpl;
        popUp->panelReward = panel;
        popUp->textReward = prizeText;
        popUp->buttonClaim = claim;
        popUp->textTimeDue = timeDue;
        popUp->dailyRewardsGroup = group->AddComponent<GridLayout>();
        engine.Frame(1 / 60.0);
    }
    // Days count from 1 and the list from 0; at() throws for a day without a tile.
    DailyRewardUI& Tile(int day) { return *popUp->dailyRewardsUI.at(static_cast<size_t>(day - 1)); }
};

TEST_F(CalendarPopUpTest, TilesShowTheirDaysAndPrizes) {
    Build();
    ASSERT_EQ(popUp->dailyRewardsUI.size(), 7u);
    EXPECT_EQ(group->childCount(), 7);
    EXPECT_EQ(Tile(2).textDay->text, "Day 2");
    EXPECT_EQ(Tile(2).textReward->text, "200 coins");
    EXPECT_EQ(Tile(7).textReward->text, "golden bus");
    EXPECT_EQ(Tile(3).imageReward->sprite, "coin");
    EXPECT_EQ(Tile(1).state, DailyRewardState::UNCLAIMED_AVAILABLE);
    EXPECT_TRUE(Tile(1).Glow->activeSelf());
    EXPECT_EQ(Tile(2).state, DailyRewardState::UNCLAIMED_UNAVAILABLE);
    EXPECT_EQ(Tile(2).imageRewardBackground->color, (Color{0.5f, 0.5f, 0.5f, 1}));
    EXPECT_TRUE(claim->gameObject().activeSelf());
    EXPECT_EQ(timeDue->text, "You can claim your reward!");
    EXPECT_TRUE(popUp->canvas->enabled()) << "a prize is due, so the pop-up shows although keepOpen is off";
}

TEST_F(CalendarPopUpTest, ClaimCountsDownToTheNextDayInRealTime) {
    Build();
    ComeBackAt(t0);  // claim at 10:00 sharp
    claim->Click();
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_EQ(prizeText->text, "You got 100 coins!");
    EXPECT_FALSE(claim->gameObject().activeSelf());
    EXPECT_EQ(Tile(1).state, DailyRewardState::CLAIMED);
    EXPECT_EQ(Tile(1).imageRewardBackground->color, (Color{0, 1, 0, 1}));

    // A sixtieth of a second after the claim 23:59:59.98 is left, and the fraction is cut.
    clock->Advance(TimeSpan::FromSeconds(1 / 60.0));
    engine.Frame(1 / 60.0);
    EXPECT_EQ(timeDue->text, "Come back in 23:59:59 for your next reward");
    // Stopping game time must not stop the countdown, which follows the device clock.
    engine.time().SetTimeScale(0.0f);
    clock->Advance(TimeSpan::FromSeconds(1));
    engine.Frame(1 / 60.0);
    EXPECT_EQ(timeDue->text, "Come back in 23:59:58 for your next reward");
    // The countdown is the device's: a stalled process loses none of it, capped frames or not.
    clock->Advance(TimeSpan::FromSeconds(10));
    engine.Frame(0.1);
    EXPECT_EQ(timeDue->text, "Come back in 23:59:48 for your next reward");

    // 59.5 s are left and show as 59, so the prize must not be ready yet.
    ComeBackAt(t0 + Hours(23) + TimeSpan::FromMinutes(59) + TimeSpan::FromSeconds(0.5));
    engine.Frame(1 / 60.0);
    EXPECT_EQ(timeDue->text, "Come back in 00:00:59 for your next reward");
    EXPECT_FALSE(popUp->readyToClaim);

    // Exactly 24 hours is already enough.
    ComeBackAt(t0 + Hours(24));
    engine.Frame(1 / 60.0);
    EXPECT_TRUE(popUp->readyToClaim);
    EXPECT_EQ(timeDue->text, "You can claim your reward!");
    EXPECT_EQ(Tile(2).state, DailyRewardState::UNCLAIMED_AVAILABLE);
    EXPECT_TRUE(claim->gameObject().activeSelf());
}

TEST_F(CalendarPopUpTest, ClaimTimeAheadOfTheClockSaysHowLongUntilADayAfterIt) {
    StoreClaim(2, t0 + Hours(24));  // claimed "tomorrow", then the date was set back
    Build();
    engine.Frame(1 / 60.0);
    EXPECT_FALSE(popUp->readyToClaim);
    EXPECT_FALSE(claim->gameObject().activeSelf());
    // The claim lies 24 h ahead and the next prize falls due 24 h after it, hence 48.
    EXPECT_EQ(timeDue->text, "Come back in 48:00:00 for your next reward");
    ComeBackAt(t0 + Hours(48));
    engine.Frame(1 / 60.0);
    EXPECT_TRUE(popUp->readyToClaim);
    EXPECT_EQ(Tile(3).state, DailyRewardState::UNCLAIMED_AVAILABLE);
}

TEST_F(CalendarPopUpTest, PrizeWithoutAnAmountIsAnnouncedByItsUnit) {
    // Day 6 claimed 25 hours earlier makes day 7 due, the one with an amount of 0.
    StoreClaim(6, t0);
    clock->Set(t0 + Hours(25));
    Build();
    claim->Click();
    EXPECT_EQ(prizeText->text, "You got golden bus!");
}

// ---- the claim listener -----------------------------------------------------------------------

TEST_F(DailyRewardsTest, ListenerAddsEachClaimedPrizeToTheStoredTotal) {
    DailyRewards* cal = Calendar();
    auto* listener = engine.CreateObject("Listener")->AddComponent<IntegrationDailyRewards>();
    int coins = gm->Currency;
    cal->ClaimPrize();
    EXPECT_EQ(engine.prefs().GetInt("MY_REWARD_KEY", -1), 100);
    ComeBackAt(t0 + Hours(25));
    cal->ClaimPrize();
    EXPECT_EQ(engine.prefs().GetInt("MY_REWARD_KEY"), 300);
    EXPECT_EQ(gm->Currency, coins + 1000) << "the coins come from the calendar alone";
    EXPECT_FALSE(engine.prefs().HasUnsavedChanges());
    EXPECT_TRUE(log.Contains("coins"));
    EXPECT_TRUE(log.Contains("200"));

    listener->SetEnabled(false);
    // 25 h after the second claim, so day 3 is really claimed and the unchanged 300 is due to the
    // listener being off.
    ComeBackAt(t0 + Hours(50));
    cal->ClaimPrize();
    EXPECT_EQ(engine.prefs().GetInt("MY_REWARD_KEY"), 300);

    // Counted while the listener is off. Switching it on, off and on again must leave exactly one
    // more handler; a leftover one would add each prize twice.
    size_t handlers = cal->onClaimPrize.size();
    listener->SetEnabled(true);
    listener->SetEnabled(false);
    listener->SetEnabled(true);
    EXPECT_EQ(cal->onClaimPrize.size(), handlers + 1);
}

TEST_F(DailyRewardsTest, ListenerWritesAZeroPrizeAndSkipsAnUnknownDay) {
    DailyRewards* cal = Calendar();
    cal->rewards[0].reward = 0;
    auto* listener = engine.CreateObject("Listener")->AddComponent<IntegrationDailyRewards>();
    cal->ClaimPrize();
    EXPECT_TRUE(engine.prefs().HasKey("MY_REWARD_KEY"));
    EXPECT_EQ(engine.prefs().GetInt("MY_REWARD_KEY", -1), 0);
    // Day 42 has no entry in the seven-day calendar, so the stored total must stay as it was.
    listener->OnClaimPrizeDailyRewards(42);
    EXPECT_EQ(engine.prefs().GetInt("MY_REWARD_KEY", -1), 0);
}

}  // namespace
