#pragma once

namespace sky {

// What a granted rewarded video reaches in the main menu. The menu lives in a layer above the
// advert service, so it registers itself here when it is created.
class RewardedVideoMenu {
public:
    virtual ~RewardedVideoMenu() = default;
    virtual void ShowEarnedCashNotification() = 0;
    virtual void ShowAdNotAvailableNotification() = 0;

    // The menu registers at creation and never unregisters; when the implementer is a component,
    // Instance() reads as null once that component is destroyed.
    static void SetInstance(RewardedVideoMenu* menu);
    static RewardedVideoMenu* Instance();
};

// The play screen's side of the watch-video button on the level-failed panel. The advert service
// finds it among the loaded objects, so the play screen must be a component implementing this.
class RewardedVideoPlayScreen {
public:
    virtual ~RewardedVideoPlayScreen() = default;
    virtual bool IsLevelFailWatchAdClick() const = 0;
    virtual void RespawnPlayer() = 0;
    virtual void NoAdAvailableMsg() = 0;
};

}  // namespace sky
