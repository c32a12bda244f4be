/*
 * Connects a banner object to a core shared with the SDK, which the banner overlay finds in the
 * SDK's list and draws. Loading, showing and hiding go through that core under the SDK mutex, and
 * load results come back through the raisers set in the constructor.
 */
#include "ads/BannerView.h"

#include "ads/HouseAds.h"

namespace sky::ads {

BannerView::BannerView(std::string unitId, AdSize size, AdPosition position)
    : core_(std::make_shared<detail::AdCore>()) {
    core_->format = AdFormat::Banner;
    core_->unitId = std::move(unitId);
    core_->size = size;
    core_->position = position;
    core_->sender = this;
    // The raisers receive the view as void*, so sender must be exactly this object for the cast to
    // hold.
    core_->raisers.loaded = [](void* s) { static_cast<BannerView*>(s)->OnAdLoaded.Raise(s, EventArgs{}); };
    core_->raisers.failedToLoad = [](void* s, const std::string& m) {
        static_cast<BannerView*>(s)->OnAdFailedToLoad.Raise(s, AdFailedToLoadEventArgs(m));
    };
    core_->raisers.leavingApplication = [](void* s) {
        static_cast<BannerView*>(s)->OnAdLeavingApplication.Raise(s, EventArgs{});
    };
    auto& sdk = detail::Sdk::Get();
    std::lock_guard<std::mutex> lock(sdk.mutex);
    sdk.RegisterLocked(core_);
}

// Retire waits for a handler running on another thread and bars later ones, so no raiser reaches a
// destroyed view.
BannerView::~BannerView() { detail::Sdk::Get().Retire(core_); }

void BannerView::LoadAd(const AdRequest& request) {
    auto& sdk = detail::Sdk::Get();
    std::lock_guard<std::mutex> lock(sdk.mutex);
    sdk.RequestLoadLocked(core_, request);
}

void BannerView::Show() {
    auto& sdk = detail::Sdk::Get();
    std::lock_guard<std::mutex> lock(sdk.mutex);
    // Only records the wish: the overlay also requires loaded, so showing first and loading later
    // works.
    core_->shown = true;
}

void BannerView::Hide() {
    auto& sdk = detail::Sdk::Get();
    std::lock_guard<std::mutex> lock(sdk.mutex);
    core_->shown = false;
}

bool BannerView::isShown() const {
    auto& sdk = detail::Sdk::Get();
    std::lock_guard<std::mutex> lock(sdk.mutex);
    return core_->shown;
}

bool BannerView::isLoaded() const {
    auto& sdk = detail::Sdk::Get();
    std::lock_guard<std::mutex> lock(sdk.mutex);
    return core_->loaded;
}

// This class sets these three only before the core is registered, so it reads them without the
// lock.
const std::string& BannerView::unitId() const { return core_->unitId; }
AdSize BannerView::size() const { return core_->size; }
AdPosition BannerView::position() const { return core_->position; }

}  // namespace sky::ads
