#pragma once
#include <memory>
#include <string>

#include "ads/AdRequest.h"
#include "ads/AdTypes.h"

namespace sky::ads {
namespace detail {
struct AdCore;
}

// The one rewarded video of the process. Showing it plays a countdown of the configured length;
// reaching zero raises OnAdRewarded and then OnAdClosed, closing it earlier raises OnAdClosed alone.
// Every event is raised on the SDK's worker thread with this object as the sender.
class RewardBasedVideoAd {
public:
    static RewardBasedVideoAd& Instance();
    RewardBasedVideoAd(const RewardBasedVideoAd&) = delete;
    RewardBasedVideoAd& operator=(const RewardBasedVideoAd&) = delete;

    // A load may run while a video is on screen: it readies the next one.
    void LoadAd(const AdRequest& request, const std::string& unitId);
    bool IsLoaded() const;
    // Does nothing (with a log line) unless loaded and no other full-screen advert is showing.
    void Show();
    bool IsShown() const;

    Event<> OnAdLoaded;
    Event<AdFailedToLoadEventArgs> OnAdFailedToLoad;
    Event<> OnAdOpening;
    Event<> OnAdStarted;
    Event<Reward> OnAdRewarded;
    Event<> OnAdClosed;
    Event<> OnAdLeavingApplication;

    // Drops every handler (MobileAds::Shutdown does this, so no handler outlives its owner).
    void ClearHandlers();

private:
    RewardBasedVideoAd();
    ~RewardBasedVideoAd();
    std::shared_ptr<detail::AdCore> core_;
};

}  // namespace sky::ads
