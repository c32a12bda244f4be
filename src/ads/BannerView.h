#pragma once
#include <memory>
#include <string>

#include "ads/AdRequest.h"
#include "ads/AdTypes.h"

namespace sky::ads {
namespace detail {
struct AdCore;
}

// A banner slot on screen. It loads when told and is drawn once it is both loaded and shown;
// destroying the view takes it off the screen. Events arrive on the SDK's worker thread.
class BannerView {
public:
    BannerView(std::string unitId, AdSize size, AdPosition position);
    ~BannerView();
    BannerView(const BannerView&) = delete;
    BannerView& operator=(const BannerView&) = delete;

    void LoadAd(const AdRequest& request);
    void Show();
    void Hide();
    bool isShown() const;
    bool isLoaded() const;

    const std::string& unitId() const;
    AdSize size() const;
    AdPosition position() const;

    Event<> OnAdLoaded;
    Event<AdFailedToLoadEventArgs> OnAdFailedToLoad;
    Event<> OnAdLeavingApplication;

private:
    std::shared_ptr<detail::AdCore> core_;
};

}  // namespace sky::ads
