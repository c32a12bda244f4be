/*
 * Ties the process's one rewarded video to the SDK through a shared core. The constructor fills
 * that core with callbacks that raise the public events and then registers it; loading, showing
 * and the state queries work on it while holding the SDK's mutex. Show only posts its events,
 * which reach the handlers later through those callbacks.
 */
#include "ads/RewardBasedVideoAd.h"

#include "ads/HouseAds.h"

namespace sky::ads {

RewardBasedVideoAd& RewardBasedVideoAd::Instance() {
    static RewardBasedVideoAd instance;
    return instance;
}

RewardBasedVideoAd::RewardBasedVideoAd() : core_(std::make_shared<detail::AdCore>()) {
    core_->format = AdFormat::RewardedVideo;
    core_->sender = this;
    auto& r = core_->raisers;
    // The callbacks capture no object: they cast the sender pointer they are given back to this
    // class, so it must be the one stored in core_->sender.
    auto self = [](void* s) { return static_cast<RewardBasedVideoAd*>(s); };
    r.loaded = [self](void* s) { self(s)->OnAdLoaded.Raise(s, EventArgs{}); };
    r.failedToLoad = [self](void* s, const std::string& m) {
        self(s)->OnAdFailedToLoad.Raise(s, AdFailedToLoadEventArgs(m));
    };
    r.opening = [self](void* s) { self(s)->OnAdOpening.Raise(s, EventArgs{}); };
    r.started = [self](void* s) { self(s)->OnAdStarted.Raise(s, EventArgs{}); };
    r.rewarded = [self](void* s, const Reward& reward) { self(s)->OnAdRewarded.Raise(s, reward); };
    r.closed = [self](void* s) { self(s)->OnAdClosed.Raise(s, EventArgs{}); };
    r.leavingApplication = [self](void* s) { self(s)->OnAdLeavingApplication.Raise(s, EventArgs{}); };
    // Registration comes last, so the SDK receives a core whose sender and callbacks are already
    // set.
    auto& sdk = detail::Sdk::Get();
    std::lock_guard<std::mutex> lock(sdk.mutex);
    sdk.RegisterLocked(core_);
}

RewardBasedVideoAd::~RewardBasedVideoAd() { detail::Sdk::Get().Retire(core_); }

// While a load is pending, a second call leaves the unit id as it was; the request is handed on
// either way.
void RewardBasedVideoAd::LoadAd(const AdRequest& request, const std::string& unitId) {
    auto& sdk = detail::Sdk::Get();
    std::lock_guard<std::mutex> lock(sdk.mutex);
    // The unit belongs to the request here, not to the object; the latest one names the next video.
    if (!core_->loadPending) core_->unitId = unitId;
    sdk.RequestLoadLocked(core_, request);
}

bool RewardBasedVideoAd::IsLoaded() const {
    auto& sdk = detail::Sdk::Get();
    std::lock_guard<std::mutex> lock(sdk.mutex);
    return core_->loaded;
}

bool RewardBasedVideoAd::IsShown() const {
    auto& sdk = detail::Sdk::Get();
    std::lock_guard<std::mutex> lock(sdk.mutex);
    return core_->shown;
}

void RewardBasedVideoAd::Show() {
    auto& sdk = detail::Sdk::Get();
    std::lock_guard<std::mutex> lock(sdk.mutex);
    if (!sdk.ShowFullScreenLocked(core_)) return;
    // Still under the lock that covered the check, so the full countdown is set before Opening and
    // Started are posted.
    core_->secondsLeft = sdk.config.videoSeconds;
    sdk.PostEventLocked(core_, detail::EventKind::Opening);
    sdk.PostEventLocked(core_, detail::EventKind::Started);
}

void RewardBasedVideoAd::ClearHandlers() {
    OnAdLoaded.Clear();
    OnAdFailedToLoad.Clear();
    OnAdOpening.Clear();
    OnAdStarted.Clear();
    OnAdRewarded.Clear();
    OnAdClosed.Clear();
    OnAdLeavingApplication.Clear();
}

}  // namespace sky::ads
