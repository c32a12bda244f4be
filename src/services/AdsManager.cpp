/*
 * Runs the game's adverts from one component that survives scene loads: two banner slots, an
 * interstitial and the rewarded video. Start initializes the SDK and then issues the first loads;
 * each load takes its request from BuildRequest, so the stored consent is applied in one place.
 * Banners and the interstitial are owned here and replaced whole on a reload, while the rewarded
 * video is a shared SDK object whose events are posted to the main queue and answered by the
 * Handle methods. The static reference decides which copy of the component may act.
 */
#include "services/AdsManager.h"

#include "ads/MobileAds.h"
#include "core/GameManager.h"
#include "core/GameUtils.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/platform/Log.h"
#include "engine/platform/MainThreadQueue.h"
#include "engine/platform/PreferenceStore.h"
#include "services/RewardedVideoListeners.h"

namespace sky {

// The labels carry the same numbers as the enum declarations (Smart 0, Simple 1, Top 0, Bottom 1),
// so a change to either has to be made in both.
void AdsManager::Reflect(TypeBuilder<AdsManager>& t) {
    t.Field("PromoAppId", &AdsManager::PromoAppId)
        .Field("BannerAdId", &AdsManager::BannerAdId)
        .Field("BannerAdId2", &AdsManager::BannerAdId2)
        .Field("InterstitialAdId", &AdsManager::InterstitialAdId)
        .Field("RewardedVideoId", &AdsManager::RewardedVideoId)
        .Enum("Banner_Size", &AdsManager::Banner_Size, {{"Smart", 0}, {"Simple", 1}})
        .Enum("Banner_Position", &AdsManager::Banner_Position, {{"Top", 0}, {"Bottom", 1}})
        .Enum("Banner_Size2", &AdsManager::Banner_Size2, {{"Smart", 0}, {"Simple", 1}})
        .Enum("Banner_Position2", &AdsManager::Banner_Position2, {{"Top", 0}, {"Bottom", 1}});
    t.Handler("ShowSmartBannerAtTop", &AdsManager::ShowSmartBannerAtTop)
        .Handler("ShowSmartBannerAtBottom", &AdsManager::ShowSmartBannerAtBottom)
        .Handler("ShowBannerAtTop", &AdsManager::ShowBannerAtTop)
        .Handler("ShowBannerAtBottom", &AdsManager::ShowBannerAtBottom)
        .Handler("ShowSmartBannerAtTop2", &AdsManager::ShowSmartBannerAtTop2)
        .Handler("ShowSmartBannerAtBottom2", &AdsManager::ShowSmartBannerAtBottom2)
        .Handler("ShowBannerAtTop2", &AdsManager::ShowBannerAtTop2)
        .Handler("ShowBannerAtBottom2", &AdsManager::ShowBannerAtBottom2)
        .Handler("ShowBanner", &AdsManager::ShowBanner)
        .Handler("HideBanner", &AdsManager::HideBanner)
        .Handler("ShowAdsOnGameOver", &AdsManager::ShowAdsOnGameOver)
        .Handler("ShowAdOnLoading", &AdsManager::ShowAdOnLoading)
        .Handler("ShowAdOnGameComplete", &AdsManager::ShowAdOnGameComplete)
        .Handler("ShowRewardedVideoAdOnMain", &AdsManager::ShowRewardedVideoAdOnMain)
        .Handler("ShowRewardedVideoAdOnResume", &AdsManager::ShowRewardedVideoAdOnResume)
        .Handler("ShowRewardedVideoAd", &AdsManager::ShowRewardedVideoAd);
}

// Tries the registered reference, then a component already in the engine, then makes a new object.
// A caller has to check for null, which comes back when there is no engine.
AdsManager* AdsManager::Instance() {
    if (AdsManager* live = instance.get()) return live;
    Engine* engine = Engine::TryGet();
    if (!engine) return nullptr;
    // One whose object has not woken yet keeps its identifiers.
    if (AdsManager* found = engine->FindObjectOfType<AdsManager>(true)) {
        instance = found;
        return found;
    }
    GameObject* obj = engine->CreateObject("AdsManager");
    auto* created = obj->AddComponent<AdsManager>();
    // Registered at once, so the next call returns this one whether or not its Awake has run.
    instance = created;
    return created;
}

void AdsManager::Awake() {
    // The comparison with this is needed because Instance() may have registered this very
    // component before it woke; without it the service would destroy itself. A real second copy
    // takes its whole game object with it.
    if (AdsManager* live = instance.get(); live && live != this) {
        engine().Destroy(&gameObject());
        return;
    }
    instance = this;
    gameObject().DontDestroyOnLoad();
}

void AdsManager::Start() {
    // Only the registered copy goes on, so a duplicate turned away in Awake cannot initialize the
    // SDK or start a second set of loads.
    if (instance.get() != this) return;
    // Must come before the loads below. ReloadForConsent also asks whether this has happened to
    // tell if there is anything to request again.
    ads::MobileAds::Initialize(PromoAppId);

    // Of the four combinations only Simple with Top creates and shows a banner here. The others
    // write a log line and leave the slot empty until one of its Init or Show methods is called.
    if (Banner_Size == BannerSize::Smart) {
        Log(Banner_Position == BannerAt::Top ? "smart top" : "smart Bottom");
    } else if (Banner_Position == BannerAt::Top) {
        Log("Simple top");
        ShowBannerAtTop();
    } else {
        Log("Simple Bottom");
    }

    // Decided apart from the first slot, so both can be filled: two simple top banners then sit at
    // the top left and the top right.
    if (Banner_Size2 == BannerSize2::Smart) {
        Log(Banner_Position2 == BannerAt2::Top ? "smart top" : "smart Bottom");
    } else if (Banner_Position2 == BannerAt2::Top) {
        Log("Simple top");
        ShowBannerAtTop2();
    } else {
        Log("Simple Bottom");
    }

    // Both loads start now so that later show points have a chance of finding an advert ready.
    InitInterstitial();
    SetUpRewardedVideo();
}

void AdsManager::OnDestroy() {
    // The video object outlives every scene and engine: leave no handler pointing at this one.
    if (!subscribed_ || !rewardBasedVideo) return;
    // The indexes follow the order in which SetUpRewardedVideo filled the list, from 0 for loaded
    // to 6 for leaving the application. An event inserted there shifts the numbers here.
    ads::RewardBasedVideoAd& v = *rewardBasedVideo;
    v.OnAdLoaded.Remove(videoTokens_[0]);
    v.OnAdFailedToLoad.Remove(videoTokens_[1]);
    v.OnAdOpening.Remove(videoTokens_[2]);
    v.OnAdStarted.Remove(videoTokens_[3]);
    v.OnAdRewarded.Remove(videoTokens_[4]);
    v.OnAdClosed.Remove(videoTokens_[5]);
    v.OnAdLeavingApplication.Remove(videoTokens_[6]);
    videoTokens_.clear();
    // Together with the emptied list this makes a second call stop at the guard above.
    subscribed_ = false;
}

ads::AdRequest AdsManager::BuildRequest() const {
    // Read for every request, so a consent changed on any screen applies from the next load on.
    PreferenceStore& prefs = engine().prefs();
    // A missing flag reads as 0, which counts as not answered.
    const bool answered = prefs.GetInt(CONSENT_ANSWERED_KEY, 0) != 0;
    ads::AdRequest::Builder builder;
    // With the flag 0 the extra is added even if "ShowRelevant" is stored; with the flag 1 and
    // "ShowRelevant" it is left out; with the flag 1 and any other text it is added.
    if (!answered || prefs.GetString(CONSENT_KEY) != CONSENT_RELEVANT) builder.AddExtra("npa", "1");
    return builder.Build();
}

void AdsManager::ReloadForConsent() {
    if (!ads::MobileAds::IsInitialized()) return;  // nothing was requested yet; Start asks anew
    // The loop holds pointers to the two fields themselves, so each view is replaced in place. A
    // slot that was never filled stays empty.
    for (auto* field : {&PromoBanner, &PromoBanner2}) {
        if (!*field) continue;
        ads::BannerView& old = **field;
        const bool shown = old.isShown();
        // Built while the old view still exists, because its unit, size and position are copied
        // from there and not from the current settings.
        auto fresh = std::make_unique<ads::BannerView>(old.unitId(), old.size(), old.position());
        fresh->LoadAd(BuildRequest());
        if (shown) fresh->Show();
        *field = std::move(fresh);
    }
    // Replaces the interstitial even if one was loaded and ready, since that one was requested
    // under the earlier consent.
    InitInterstitial();
    // The one video object drops a video loaded for other extras when asked with new ones.
    RequestRewardBasedVideo();
}

// ---- banners ----------------------------------------------------------------------------------

void AdsManager::CreateBanner(Slot slot, ads::AdSize size, ads::AdPosition position) {
    const std::string& unit = slot == Slot::One ? BannerAdId : BannerAdId2;
    // The old view goes away with its replacement: one that merely fell out of the field would
    // stay on screen with nothing left to hide it.
    auto& field = slot == Slot::One ? PromoBanner : PromoBanner2;
    // The new view is constructed first and the old one is destroyed by the assignment, so both
    // exist for a moment.
    field = std::make_unique<ads::BannerView>(unit, size, position);
    // Only loads; ShowSlot does the showing, which lets the Init methods prepare a banner without
    // putting it on screen.
    field->LoadAd(BuildRequest());
}

void AdsManager::ShowSlot(Slot slot) {
    auto& field = slot == Slot::One ? PromoBanner : PromoBanner2;
    if (field) field->Show();
}

// Each Init method discards whatever its slot held. Simple top banners take opposite corners for
// the two slots; the smart and bottom variants use the same position for either slot.
void AdsManager::InitSmartBannerAtTop() { CreateBanner(Slot::One, ads::AdSize::Smart, ads::AdPosition::Top); }
void AdsManager::InitSmartBannerAtBottom() { CreateBanner(Slot::One, ads::AdSize::Smart, ads::AdPosition::Bottom); }
void AdsManager::InitBannerAtTop() { CreateBanner(Slot::One, ads::AdSize::Banner, ads::AdPosition::TopLeft); }
void AdsManager::InitBannerAtBottom() { CreateBanner(Slot::One, ads::AdSize::Banner, ads::AdPosition::Bottom); }
void AdsManager::InitSmartBannerAtTop2() { CreateBanner(Slot::Two, ads::AdSize::Smart, ads::AdPosition::Top); }
void AdsManager::InitSmartBannerAtBottom2() { CreateBanner(Slot::Two, ads::AdSize::Smart, ads::AdPosition::Bottom); }
void AdsManager::InitBannerAtTop2() { CreateBanner(Slot::Two, ads::AdSize::Banner, ads::AdPosition::TopRight); }
void AdsManager::InitBannerAtBottom2() { CreateBanner(Slot::Two, ads::AdSize::Banner, ads::AdPosition::Bottom); }

// Each of these builds a new view and sends a new request on every call. To bring back a banner
// that was only hidden, ShowBanner is the cheaper way.
void AdsManager::ShowSmartBannerAtTop() { InitSmartBannerAtTop(); ShowSlot(Slot::One); }
void AdsManager::ShowSmartBannerAtBottom() { InitSmartBannerAtBottom(); ShowSlot(Slot::One); }
void AdsManager::ShowBannerAtTop() { InitBannerAtTop(); ShowSlot(Slot::One); }
void AdsManager::ShowBannerAtBottom() { InitBannerAtBottom(); ShowSlot(Slot::One); }
void AdsManager::ShowSmartBannerAtTop2() { InitSmartBannerAtTop2(); ShowSlot(Slot::Two); }
void AdsManager::ShowSmartBannerAtBottom2() { InitSmartBannerAtBottom2(); ShowSlot(Slot::Two); }
void AdsManager::ShowBannerAtTop2() { InitBannerAtTop2(); ShowSlot(Slot::Two); }
void AdsManager::ShowBannerAtBottom2() { InitBannerAtBottom2(); ShowSlot(Slot::Two); }

// Acts on the views the slots already hold and requests nothing, so it does nothing for an empty
// slot.
void AdsManager::ShowBanner() {
    if (PromoBanner) PromoBanner->Show();
    if (PromoBanner2) PromoBanner2->Show();
}

// The views are kept, not destroyed, so ShowBanner can bring them back.
void AdsManager::HideBanner() {
    if (PromoBanner) PromoBanner->Hide();
    if (PromoBanner2) PromoBanner2->Hide();
}

// ---- interstitial -----------------------------------------------------------------------------

void AdsManager::InitInterstitial() {
    // Drops any interstitial already loaded, which is why the show points test InterstitialLoaded
    // before calling this.
    PromoInterstitial = std::make_unique<ads::InterstitialAd>(InterstitialAdId);
    PromoInterstitial->LoadAd(BuildRequest());
}

bool AdsManager::InterstitialLoaded() const { return PromoInterstitial && PromoInterstitial->IsLoaded(); }

// Dereferences the pointer unchecked: call it only after InterstitialLoaded has returned true.
void AdsManager::ShowInterstitial() { PromoInterstitial->Show(); }

// A show point never waits for a load: each retry only asks the fresh interstitial at once, which
// lets a provider that answers synchronously fill it; the last load is left for the next point.
void AdsManager::ShowWithUpToThreeLoads() {
    // An advert that is ready is shown without any new request. With a provider that answers
    // later, all three checks fail, three requests go out, and the third interstitial stays in the
    // field.
    if (InterstitialLoaded()) return ShowInterstitial();
    InitInterstitial();
    if (InterstitialLoaded()) return ShowInterstitial();
    InitInterstitial();
    if (InterstitialLoaded()) return ShowInterstitial();
    InitInterstitial();
}

void AdsManager::ShowAdsOnGameOver() { ShowWithUpToThreeLoads(); }

void AdsManager::ShowAdOnLoading() { ShowWithUpToThreeLoads(); }

void AdsManager::ShowAdOnGameComplete() {
    // Makes at most two loads where the other show points make up to three: the first is tested
    // straight away, and if it is not ready the second is left for the next show point.
    if (InterstitialLoaded()) return ShowInterstitial();
    InitInterstitial();
    bool first = InterstitialLoaded();
    bool second = InterstitialLoaded();
    if (first || second) return ShowInterstitial();
    InitInterstitial();
}

// ---- rewarded video ---------------------------------------------------------------------------

ads::RewardBasedVideoAd& AdsManager::Video() {
    // Fetched on first use, so a request or a show made before Start has run still has an object
    // to work with.
    if (!rewardBasedVideo) rewardBasedVideo = &ads::RewardBasedVideoAd::Instance();
    return *rewardBasedVideo;
}

void AdsManager::SetUpRewardedVideo() {
    rewardBasedVideo = &ads::RewardBasedVideoAd::Instance();
    // Subscribing twice would deliver each event twice, and so pay a reward twice.
    if (!subscribed_) {
        // Looked up here, on the caller's thread, and captured, so the SDK's thread only has to
        // post to it.
        MainThreadQueue* queue = &engine().mainQueue();
        Ref<AdsManager> self(this);
        // Each event hops onto the frame thread; the service may be gone by the time it lands.
        auto relay = [queue, self](auto handler) {
            return [queue, self, handler](void* sender, const auto& args) {
                using ArgsType = std::decay_t<decltype(args)>;
                // The arguments are copied because the reference belongs to the SDK's call and may
                // be dead by the time the queue runs this.
                queue->Post([self, handler, sender, copy = ArgsType(args)] {
                    if (AdsManager* m = self.get()) (m->*handler)(sender, copy);
                });
            };
        };
        ads::RewardBasedVideoAd& v = *rewardBasedVideo;
        // OnDestroy removes these by position, so the order must match there.
        videoTokens_ = {
            v.OnAdLoaded.Add(relay(&AdsManager::HandleRewardBasedVideoLoaded)),
            v.OnAdFailedToLoad.Add(relay(&AdsManager::HandleRewardBasedVideoFailedToLoad)),
            v.OnAdOpening.Add(relay(&AdsManager::HandleRewardBasedVideoOpened)),
            v.OnAdStarted.Add(relay(&AdsManager::HandleRewardBasedVideoStarted)),
            v.OnAdRewarded.Add(relay(&AdsManager::HandleRewardBasedVideoRewarded)),
            v.OnAdClosed.Add(relay(&AdsManager::HandleRewardBasedVideoClosed)),
            v.OnAdLeavingApplication.Add(relay(&AdsManager::HandleRewardBasedVideoLeftApplication)),
        };
        subscribed_ = true;
    }
    // Requested after the handlers are attached, so a provider that answers at once is still
    // heard.
    RequestRewardBasedVideo();
}

void AdsManager::RequestRewardBasedVideo() { Video().LoadAd(BuildRequest(), RewardedVideoId); }

// Shows a loaded video, or asks for one and tests again at once; if that fails too, the caller's
// notice tells the player.
template <class Notice>
void AdsManager::ShowRewardedVideo(Notice&& notice) {
    ads::RewardBasedVideoAd& v = Video();
    if (v.IsLoaded()) {
        v.Show();
    } else {
        RequestRewardBasedVideo();
        if (v.IsLoaded())
            v.Show();
        else
            notice();
    }
    // Runs on every path to prepare the next video. When nothing was loaded at the start, this is
    // the second request of the call.
    RequestRewardBasedVideo();
}

void AdsManager::ShowRewardedVideoAdOnMain() {
    ShowRewardedVideo([] {
        if (RewardedVideoMenu* menu = RewardedVideoMenu::Instance()) menu->ShowAdNotAvailableNotification();
    });
}

void AdsManager::ShowRewardedVideoAdOnResume() {
    // The screen is looked up only when the notice is needed, and the message is dropped if there
    // is none.
    ShowRewardedVideo([this] {
        if (auto* screen = engine().FindObjectOfType<RewardedVideoPlayScreen>()) screen->NoAdAvailableMsg();
    });
}

void AdsManager::ShowRewardedVideoAd() {
    // The empty notice means that a missing video passes silently.
    ShowRewardedVideo([] {});
}

// None of these does anything, so payment hangs on the rewarded event alone: opening or closing a
// video earns nothing by itself.
void AdsManager::HandleRewardBasedVideoLoaded(void*, const ads::EventArgs&) {}
void AdsManager::HandleRewardBasedVideoFailedToLoad(void*, const ads::AdFailedToLoadEventArgs&) {}
void AdsManager::HandleRewardBasedVideoOpened(void*, const ads::EventArgs&) {}
void AdsManager::HandleRewardBasedVideoStarted(void*, const ads::EventArgs&) {}
void AdsManager::HandleRewardBasedVideoClosed(void*, const ads::EventArgs&) {}
void AdsManager::HandleRewardBasedVideoLeftApplication(void*, const ads::EventArgs&) {}

void AdsManager::HandleRewardBasedVideoRewarded(void*, const ads::Reward&) {
    // The SDK's own type and amount are ignored: the game pays its fixed reward.
    const std::string& scene = engine().activeSceneName();
    // The active scene is read when the queued event runs, not when the video was asked for. In a
    // scene other than the two named here the event has no effect.
    if (scene == "MainMenu") {
        if (GameManager* gm = GameManager::Instance()) {
            gm->UpdateCurrencyStatus(GameUtils::VIDEO_AD_REWARD);
            ++gm->rewardedVideoCount;
        } else {
            Log("rewarded video: no game manager to pay the reward to");
        }
        if (RewardedVideoMenu* menu = RewardedVideoMenu::Instance()) menu->ShowEarnedCashNotification();
    }
    if (scene == "GamePlay") {
        auto* screen = engine().FindObjectOfType<RewardedVideoPlayScreen>();
        // A respawn is given only if the screen reports that the video was asked for from its
        // level-fail offer.
        if (screen && screen->IsLevelFailWatchAdClick()) screen->RespawnPlayer();
    }
}

}  // namespace sky
