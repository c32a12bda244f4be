// The finishing time of each level and bus: kept under its own key at every finish, shown on the
// level-complete panel, and after the last level the panel's closing line in place of a next level.
#include <cmath>
#include <limits>

#include "GameplayFixture.h"
#include "core/BestTimes.h"
#include "core/GameUtils.h"

namespace sky::gameplaytest {
namespace {

TEST(BestTimesFormat, MinutesSecondsAndTenthsRoundedDown) {
    struct Case {
        float seconds;
        const char* text;
    };
    for (const Case c : {Case{0.0f, "0:00.0"}, Case{42.3f, "0:42.3"}, Case{59.97f, "0:59.9"}, Case{60.0f, "1:00.0"},
                         Case{725.05f, "12:05.0"}, Case{-3.0f, "0:00.0"},
                         Case{std::numeric_limits<float>::quiet_NaN(), "0:00.0"}}) {
        EXPECT_EQ(BestTimes::Format(c.seconds), c.text) << c.seconds;
    }
}

class BestTimeTest : public GameplayTest {
protected:
    // Drives level `level` with bus `bus` for `seconds` of game time, then into the finish; returns
    // the time the panel shows, checked to be that drive (plus the few frames around it).
    float Finish(int level, int bus, double seconds) {
        Open(level, bus);
        RunReal(seconds);
        DriveInto(LevelChild("Finish"));
        const std::string shown = ui().FinishTimeText->text;
        EXPECT_EQ(shown.rfind("Time ", 0), 0u) << shown;
        float run = 0.0f;
        for (int tenths = 0; tenths < 36000 && run == 0.0f; ++tenths)
            if ("Time " + BestTimes::Format(tenths / 10.0f) == shown) run = tenths / 10.0f;
        EXPECT_GE(run, seconds - 0.1) << shown;
        EXPECT_LE(run, seconds + 0.2) << shown;
        return run;
    }
    float Stored(const std::string& key) { return engine().prefs().GetFloat(key, 0.0f); }
    std::string BestLine() { return ui().BestTimeText->text; }
    void Leave() {
        ui().OnReplayButtonClick();
        session->Frames(1);
    }
};

TEST_F(BestTimeTest, EachFinishKeepsTheFastestPerLevelAndBusAndSaysWhenItIsNew) {
    const int coins = Pref(GameUtils::TAG_CURRENCY, 0);
    Finish(3, 0, 2.0);
    const float first = Stored("Level3Bus1BestTime");
    EXPECT_NEAR(first, 2.0f, 0.2f);
    EXPECT_EQ(BestLine(), "Best " + BestTimes::Format(first)) << "a first finish is no \"new\" best";
    Leave();

    // Slower: the best stays, and the panel shows it.
    Finish(3, 0, 3.0);
    EXPECT_FLOAT_EQ(Stored("Level3Bus1BestTime"), first);
    EXPECT_EQ(BestLine(), "Best " + BestTimes::Format(first));
    Leave();

    // Faster: stored and announced, with the time it beat.
    Finish(3, 0, 1.0);
    const float faster = Stored("Level3Bus1BestTime");
    EXPECT_NEAR(faster, 1.0f, 0.2f);
    EXPECT_EQ(BestLine(), "NEW BEST! was " + BestTimes::Format(first));
    Leave();

    // Another bus has a best of its own; the stored progress keeps its keys and meaning.
    Finish(3, 1, 3.0);
    EXPECT_NEAR(Stored("Level3Bus2BestTime"), 3.0f, 0.2f);
    EXPECT_FLOAT_EQ(Stored("Level3Bus1BestTime"), faster);
    EXPECT_EQ(Pref("Level3EarnedStars"), GameUtils::MAX_STARS_TO_EARN);
    EXPECT_EQ(Pref("Level4IsLocked"), 0);
    EXPECT_EQ(Pref(GameUtils::TAG_CURRENCY), coins + 4 * gm->ImpossibleTracksLevelsDataList[2]->MaxReward);
}

TEST_F(BestTimeTest, AStoredValueNoFinishCouldTakeIsReplacedByTheNextFinish) {
    for (float junk : {-5.0f, 0.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(junk);
        engine().prefs().SetFloat("Level2Bus1BestTime", junk);
        Finish(2, 0, 1.0);
        const float run = Stored("Level2Bus1BestTime");
        EXPECT_NEAR(run, 1.0f, 0.2f);
        EXPECT_EQ(BestLine(), "Best " + BestTimes::Format(run));
        Leave();
    }
}

TEST_F(BestTimeTest, TheLastLevelOffersNoNextLevelAndTotalsTheBestTimes) {
    const std::string card = "PlayCanvas/LevelCompletePanel/Card/";
    // Level 19 still leads on: the panel's next-level button is there, the closing line is not.
    Finish(19, 0, 0.5);
    session->RunFor(3.2);
    EXPECT_TRUE(Active(card + "NextLevelButton"));
    EXPECT_FALSE(Active(card + "AllTracksDone"));
    Leave();

    // Bests of earlier levels, one of them with another bus only, and a faster one with another
    // bus that counts instead of the slower: the total takes each level's best with any bus.
    PreferenceStore& prefs = engine().prefs();
    prefs.SetFloat("Level1Bus1BestTime", 30.0f);
    prefs.SetFloat("Level2Bus3BestTime", 40.0f);
    prefs.SetFloat("Level3Bus1BestTime", 90.0f);
    prefs.SetFloat("Level3Bus2BestTime", 50.0f);
    const float level19 = Stored("Level19Bus1BestTime");  // the finish above
    Finish(20, 0, 1.0);
    const float run = Stored("Level20Bus1BestTime");
    session->RunFor(3.2);
    EXPECT_FALSE(Active(card + "NextLevelButton")) << "there is no level after the last";
    ASSERT_TRUE(Active(card + "AllTracksDone"));
    EXPECT_EQ(ui().AllTracksDoneText->text, "You have finished every track!\nTotal of best times " +
                                                BestTimes::Format(30.0f + 40.0f + 50.0f + level19 + run) +
                                                " (5 of 20 timed)");
    EXPECT_TRUE(Active(card + "ReplayButton"));
    EXPECT_TRUE(Active(card + "GarageButton"));
}

}  // namespace
}  // namespace sky::gameplaytest
