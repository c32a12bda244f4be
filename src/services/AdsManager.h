#pragma once
#include <memory>
#include <string>
#include <vector>

#include "ads/AdRequest.h"
#include "ads/AdTypes.h"
#include "ads/BannerView.h"
#include "ads/InterstitialAd.h"
#include "ads/RewardBasedVideoAd.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Registry.h"

namespace sky {

// Slot 1 and slot 2 each have their own pair of choices, so a scene can set them apart.
enum class BannerSize { Smart = 0, Simple = 1 };
enum class BannerAt { Top = 0, Bottom = 1 };
enum class BannerSize2 { Smart = 0, Simple = 1 };
enum class BannerAt2 { Top = 0, Bottom = 1 };

// The game's one advert service: two banner slots, the interstitial shown at fixed points of the
// flow, and the rewarded video with its reward decided by the scene that is active when it comes.
// It belongs in the first scene: a service made on demand by Instance() has no identifiers.
class AdsManager : public Component {
public:
    static constexpr const char* CONSENT_KEY = "Gdpr";
    static constexpr const char* CONSENT_RELEVANT = "ShowRelevant";
    // Set by the start-up screen once the player has answered the consent question.
    static constexpr const char* CONSENT_ANSWERED_KEY = "OneTime";

    std::string PromoAppId;
    std::string BannerAdId;
    std::string BannerAdId2;
    std::string InterstitialAdId;
    std::string RewardedVideoId;
    BannerSize Banner_Size = BannerSize::Smart;
    BannerAt Banner_Position = BannerAt::Top;
    std::unique_ptr<ads::BannerView> PromoBanner;
    BannerSize2 Banner_Size2 = BannerSize2::Smart;
    BannerAt2 Banner_Position2 = BannerAt2::Top;
    std::unique_ptr<ads::BannerView> PromoBanner2;
    std::unique_ptr<ads::InterstitialAd> PromoInterstitial;
    ads::RewardBasedVideoAd* rewardBasedVideo = nullptr;

    static void Reflect(TypeBuilder<AdsManager>& t);

    // The registered service, or a bare one on a new "AdsManager" object when there is none.
    // Null only when no engine is running.
    static AdsManager* Instance();

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // A new request for one load; "npa" = "1" unless the player has answered the consent question
    // and the stored consent is exactly "ShowRelevant". The stored default is "ShowRelevant", so
    // the answer flag is what keeps a player who has not answered yet out of personalised adverts.
    ads::AdRequest BuildRequest() const;
    // The consent was answered or changed: every advert loaded under the earlier one (banners,
    // interstitial, video) is dropped and requested again, so a refusal is never followed by an
    // advert chosen under the earlier consent. Shown banners stay shown.
    void ReloadForConsent();

    void InitSmartBannerAtTop();
    void InitSmartBannerAtBottom();
    void InitBannerAtTop();
    void InitBannerAtBottom();
    void InitSmartBannerAtTop2();
    void InitSmartBannerAtBottom2();
    void InitBannerAtTop2();
    void InitBannerAtBottom2();
    void ShowSmartBannerAtTop();
    void ShowSmartBannerAtBottom();
    void ShowBannerAtTop();
    void ShowBannerAtBottom();
    void ShowSmartBannerAtTop2();
    void ShowSmartBannerAtBottom2();
    void ShowBannerAtTop2();
    void ShowBannerAtBottom2();
    void ShowBanner();
    void HideBanner();

    void InitInterstitial();
    void ShowAdsOnGameOver();
    void ShowAdOnLoading();
    void ShowAdOnGameComplete();

    void RequestRewardBasedVideo();
    void ShowRewardedVideoAdOnMain();
    void ShowRewardedVideoAdOnResume();
    void ShowRewardedVideoAd();

    // The SDK raises these on its own thread; each is handed to the frame loop first and runs there.
    void HandleRewardBasedVideoLoaded(void* sender, const ads::EventArgs& args);
    void HandleRewardBasedVideoFailedToLoad(void* sender, const ads::AdFailedToLoadEventArgs& args);
    void HandleRewardBasedVideoOpened(void* sender, const ads::EventArgs& args);
    void HandleRewardBasedVideoStarted(void* sender, const ads::EventArgs& args);
    void HandleRewardBasedVideoRewarded(void* sender, const ads::Reward& args);
    void HandleRewardBasedVideoClosed(void* sender, const ads::EventArgs& args);
    void HandleRewardBasedVideoLeftApplication(void* sender, const ads::EventArgs& args);

private:
    enum class Slot { One, Two };
    void CreateBanner(Slot slot, ads::AdSize size, ads::AdPosition position);
    void ShowSlot(Slot slot);
    bool InterstitialLoaded() const;
    // The game-over and loading show points share their steps: up to three fresh loads.
    void ShowWithUpToThreeLoads();
    void ShowInterstitial();
    void SetUpRewardedVideo();
    ads::RewardBasedVideoAd& Video();
    template <class Notice>
    void ShowRewardedVideo(Notice&& notice);

    std::vector<uint64_t> videoTokens_;
    bool subscribed_ = false;

    static inline Ref<AdsManager> instance;
};

}  // namespace sky
