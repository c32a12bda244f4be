#pragma once
#include <memory>
#include <string>

#include "ads/AdRequest.h"
#include "ads/AdTypes.h"

namespace sky::ads {
namespace detail {
struct AdCore;
}

// A full-screen advert between screens. A loaded interstitial is spent by Show(); the player can
// close it once it has been on screen for two seconds of real time. If this object is destroyed
// while its advert is on screen, the advert stays until closed, without raising further events.
class InterstitialAd {
public:
    explicit InterstitialAd(std::string unitId);
    ~InterstitialAd();
    InterstitialAd(const InterstitialAd&) = delete;
    InterstitialAd& operator=(const InterstitialAd&) = delete;

    void LoadAd(const AdRequest& request);
    bool IsLoaded() const;
    // Does nothing (with a log line) unless loaded and no other full-screen advert is showing.
    void Show();
    bool IsShown() const;
    const std::string& unitId() const;

    Event<> OnAdLoaded;
    Event<AdFailedToLoadEventArgs> OnAdFailedToLoad;
    Event<> OnAdOpening;
    Event<> OnAdClosed;
    Event<> OnAdLeavingApplication;

private:
    std::shared_ptr<detail::AdCore> core_;
};

}  // namespace sky::ads
