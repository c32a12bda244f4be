/*
 * Binds a public interstitial object to a shared core that the SDK also holds. The constructor
 * fills in the core and registers it; loading and showing then work on that core under the SDK
 * mutex, and events come back through the raisers, which cast the sender to this type.
 */
#include "ads/InterstitialAd.h"

#include "ads/HouseAds.h"
#include "engine/platform/Log.h"

namespace sky::ads {

InterstitialAd::InterstitialAd(std::string unitId) : core_(std::make_shared<detail::AdCore>()) {
    core_->format = AdFormat::Interstitial;
    core_->unitId = std::move(unitId);
    core_->sender = this;
    auto& r = core_->raisers;
    r.loaded = [](void* s) { static_cast<InterstitialAd*>(s)->OnAdLoaded.Raise(s, EventArgs{}); };
    r.failedToLoad = [](void* s, const std::string& m) {
        static_cast<InterstitialAd*>(s)->OnAdFailedToLoad.Raise(s, AdFailedToLoadEventArgs(m));
    };
    r.opening = [](void* s) { static_cast<InterstitialAd*>(s)->OnAdOpening.Raise(s, EventArgs{}); };
    r.closed = [](void* s) { static_cast<InterstitialAd*>(s)->OnAdClosed.Raise(s, EventArgs{}); };
    r.leavingApplication = [](void* s) {
        static_cast<InterstitialAd*>(s)->OnAdLeavingApplication.Raise(s, EventArgs{});
    };
    auto& sdk = detail::Sdk::Get();
    std::lock_guard<std::mutex> lock(sdk.mutex);
    sdk.RegisterLocked(core_);
}

// Called without the mutex, because retiring waits on dispatch, which must be taken before it.
InterstitialAd::~InterstitialAd() { detail::Sdk::Get().Retire(core_); }

void InterstitialAd::LoadAd(const AdRequest& request) {
    auto& sdk = detail::Sdk::Get();
    std::lock_guard<std::mutex> lock(sdk.mutex);
    sdk.RequestLoadLocked(core_, request);
}

bool InterstitialAd::IsLoaded() const {
    auto& sdk = detail::Sdk::Get();
    std::lock_guard<std::mutex> lock(sdk.mutex);
    return core_->loaded;
}

bool InterstitialAd::IsShown() const {
    auto& sdk = detail::Sdk::Get();
    std::lock_guard<std::mutex> lock(sdk.mutex);
    return core_->shown;
}

void InterstitialAd::Show() {
    auto& sdk = detail::Sdk::Get();
    std::lock_guard<std::mutex> lock(sdk.mutex);
    // Showing and queuing the opening event share one hold of the mutex, so no other thread can
    // close the advert in between.
    if (!sdk.ShowFullScreenLocked(core_)) return;
    sdk.PostEventLocked(core_, detail::EventKind::Opening);
}

const std::string& InterstitialAd::unitId() const { return core_->unitId; }

}  // namespace sky::ads
