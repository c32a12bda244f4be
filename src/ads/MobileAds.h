#pragma once
#include <filesystem>
#include <string>

#include "ads/AdState.h"
#include "ads/AdTypes.h"

namespace sky {
class Engine;
}

namespace sky::ads {

// The advert SDK's process-wide entry points. Adverts come from the offline house-ads service:
// the maker's other games, read from a data file.
//
// Time: the SDK counts real time only through Tick, which the game calls once a frame with the
// unscaled frame time. Load latency, the interstitial's close delay and the video countdown all
// run on that clock, so a fixed-step run gives the same adverts every time. A load is settled at
// the first Tick at which its latency has passed (with latency 0: the next Tick), never in between,
// so asking IsLoaded right after LoadAd always answers no.
//
// Threads: loads are settled and every event is raised on the SDK's own worker thread. Tick,
// Complete, Close and Fail return only after the worker has raised what they caused.
class MobileAds {
public:
    // The provider's settings and creatives for the next Initialize (the desktop shell sets them
    // from its command line before any scene runs). Kept across Shutdown. Without a call, the
    // defaults and the source tree's assets/ads/houseads.json are used.
    static void Configure(const AdsConfig& config, const std::filesystem::path& creativesFile);
    // Starts the worker with the configured settings. A second call keeps the running SDK and only logs.
    static void Initialize(const std::string& appId);
    // Configure, then Initialize.
    static void Initialize(const std::string& appId, const AdsConfig& config,
                           const std::filesystem::path& creativesFile);
    // Stops the worker, drops pending loads and shown adverts, and clears the rewarded video's
    // handlers. Ad objects still alive stay usable once initialised again.
    static void Shutdown();
    static bool IsInitialized();

    static void Tick(double realDt);

    // Puts the advert overlays above the game (banners, then the interstitial, then the video).
    static void AttachOverlays(Engine& engine);
    static void DetachOverlays(Engine& engine);

    // Headless control, as the scripted `ad complete|close|fail` commands. Each returns whether
    // there was something to act on.
    // Finishes the advert on screen now: the rewarded video with its reward, the interstitial
    // without its close delay. With none on screen, fills every pending load.
    static bool Complete();
    // Closes the shown video (no reward) or the shown interstitial (once it may be closed).
    static bool Close();
    // Makes every pending load fail.
    static bool Fail();

    static AdState State();
};

}  // namespace sky::ads
