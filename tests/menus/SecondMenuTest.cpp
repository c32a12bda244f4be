// The second menu controller and its two-group track overview, in the shipped menu scene.
#include "engine/time/Time.h"
#include "engine/ui/Button.h"
#include "menus/LevelSelection.h"
#include "menus/MainSceneManager.h"
#include "menus/MenuTestSupport.h"

namespace sky::test {
namespace {

const std::string kOverview = kCanvas + "/TrackOverview";

using SecondMenu = MenuSession;

TEST_F(SecondMenu, OffroadGroupGivesTheFirstTrackFullMarksOnceTheSecondIsOpen) {
    BootToMenu();
    // The flag and the track data are set before the press, so the overview opens on the prepared
    // state. Index and tile number differ by one: offroad[1] is tile OffLevel2.
    gm()->IsOffroadLevel = true;
    auto& offroad = gm()->OffroadTracksLevelsDataList;
    ASSERT_GE(offroad.size(), 3u);
    offroad[1]->IsLocked = false;
    offroad[1]->EarnedStars = 1;
    Press("@" + kCanvas + "/Home/Tracks");

    const std::string grid = kOverview + "/OffroadTracks/Grid/OffLevel";
    EXPECT_TRUE(Active(kOverview + "/OffroadTracks"));
    EXPECT_FALSE(Active(kOverview + "/ImpossibleTracks"));
    // No offroad stars were ever earned on the first track, yet it shows all three.
    EXPECT_EQ(offroad[0]->EarnedStars, 0);
    for (int s = 1; s <= 3; ++s) {
        SCOPED_TRACE("star " + std::to_string(s));
        EXPECT_TRUE(Active(grid + "1/StarBase/Star" + std::to_string(s)));
        // Tile 2 shows the one star stored for it, so star 1 is on while 2 and 3 are off; tile 3
        // was left as booted and shows none.
        EXPECT_EQ(Active(grid + "2/StarBase/Star" + std::to_string(s)), s == 1);
        EXPECT_FALSE(Active(grid + "3/StarBase/Star" + std::to_string(s)));
    }
    EXPECT_TRUE(Obj(grid + "2")->GetComponent<Button>()->interactable);
    EXPECT_FALSE(Obj(grid + "3")->GetComponent<Button>()->interactable);
    EXPECT_TRUE(Active(grid + "2/Glow"));
    EXPECT_FALSE(Active(grid + "1/Glow"));
    EXPECT_EQ(gm()->SelectedOffroadTrackLevel, offroad[1]);

    // The button's argument counts from 1, so 1 picks offroad[0]. The glow has to move with the
    // choice, not just light a second tile.
    Press("LevelSelection.OnOffroadLevelButtonClick(1)");
    EXPECT_EQ(gm()->SelectedOffroadTrackLevel, offroad[0]);
    EXPECT_TRUE(Active(grid + "1/Glow"));
    EXPECT_FALSE(Active(grid + "2/Glow"));
}

TEST_F(SecondMenu, ACoinChangeWhileTheOverviewIsOpenReachesBothCoinDisplays) {
    BootToMenu();
    Press("@" + kCanvas + "/Home/Tracks");
    session->Frames(1);
    // The amount is added to the coins already held, hence 350 below and not 250. Both labels must
    // take the new total before the flag drops, or one would keep its old text.
    gm()->UpdateCurrencyStatus(250);
    session->Frames(1);
    EXPECT_EQ(TextAt(kOverview + "/TopBar/Coins/Amount"), "350");
    EXPECT_EQ(TextAt(kCanvas + "/Home/Coins/Amount"), "350");
    EXPECT_FALSE(gm()->IsCurrencyUpdated);
}

TEST_F(SecondMenu, HideNotificationsSnapsEveryBannerToTheRestingPointAtOnce) {
    BootToMenu();
    MainSceneManager* manager = MainSceneManager::Instance.get();
    ASSERT_NE(manager, nullptr);
    const std::string banner = kCanvas + "/EarnedCashNotification";
    menu()->ShowNotificationMsgFromTop(Obj(banner));
    session->RunFor(1.05);
    ASSERT_FLOAT_EQ(LocalY(banner), MainMenu::BANNER_SHOWN_Y);
    // An unusual rest point shows that its position is read when the call is made, x included. No
    // frame runs before the check, so a slide would fail it.
    Obj(kCanvas + "/BannerRest")->transform().localPosition = glm::vec3(5.0f, 1500.0f, 0.0f);
    manager->HideNotifications();
    EXPECT_EQ(Obj(banner)->transform().localPosition, glm::vec3(5.0f, 1500.0f, 0.0f));
    EXPECT_TRUE(Active(banner));
}

TEST_F(SecondMenu, DisableObjectWaitsATenthOfASecondOfGameTime) {
    BootToMenu();
    MainSceneManager* manager = MainSceneManager::Instance.get();
    ASSERT_NE(manager, nullptr);
    const std::string target = kCanvas + "/Home/Coins";
    // At scale 0 a second's worth of frames adds no game time, so the object stays. Afterwards
    // 0.05 s is still short of the tenth and 0.15 s in all is past it.
    engine().time().SetTimeScale(0.0f);
    manager->DisableObject(Obj(target));
    session->RunFor(1.0);
    EXPECT_TRUE(Active(target));
    engine().time().SetTimeScale(1.0f);
    session->RunFor(0.05);
    EXPECT_TRUE(Active(target));
    session->RunFor(0.1);
    EXPECT_FALSE(Active(target));
}

}  // namespace
}  // namespace sky::test
