/*
 * Starts and stops the process-wide advert SDK, moves its clock on and lets a caller force the
 * outcome of loads and shown adverts. Settings are stored first and taken up at initialisation,
 * which must come before ticking or forcing anything. Tick, Complete, Close and Fail share a
 * pattern: change state under the SDK mutex, release it, then wait for the worker to raise the
 * resulting events. State copies the shared data into a snapshot under the same mutex.
 */
#include "ads/MobileAds.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ads/AdOverlays.h"
#include "ads/HouseAds.h"
#include "ads/RewardBasedVideoAd.h"
#include "engine/core/Engine.h"
#include "engine/platform/Log.h"

namespace sky::ads {

namespace {

struct Overlays {
    detail::BannerOverlay banners;
    detail::InterstitialOverlay interstitial;
    detail::VideoOverlay video;
};

// Built on first use and kept at fixed addresses, which attaching and detaching rely on to
// recognise the same overlays.
Overlays& TheOverlays() {
    static Overlays overlays;
    return overlays;
}

// Settings from the command line are checked there; these guard callers that fill the struct by hand.
AdsConfig Sanitised(AdsConfig c) {
    // The negated test also catches NaN, which fails both comparisons and which std::clamp would
    // pass through. So 1.7 becomes 1, -0.2 becomes 0 and NaN becomes 1.
    if (!(c.fillRate >= 0.0 && c.fillRate <= 1.0)) {
        Log("advert SDK: fill rate out of 0..1; clamped");
        c.fillRate = std::isnan(c.fillRate) ? 1.0 : std::clamp(c.fillRate, 0.0, 1.0);
    }
    if (c.loadLatencyMs < 0) {
        Log("advert SDK: negative load latency; using 0");
        c.loadLatencyMs = 0;
    }
    // Zero, negative, NaN and infinite lengths all fall back to 5; infinity passes the first test,
    // hence the second.
    if (!(c.videoSeconds > 0.0) || !std::isfinite(c.videoSeconds)) {
        Log("advert SDK: video length must be above 0 s; using 5 s");
        c.videoSeconds = 5.0;
    }
    return c;
}

}  // namespace

// Stores the values unchecked; they are sanitised when Initialize picks them up.
void MobileAds::Configure(const AdsConfig& config, const std::filesystem::path& creativesFile) {
    auto& sdk = detail::Sdk::Get();
    std::lock_guard<std::mutex> lock(sdk.mutex);
    sdk.pendingConfig = config;
    sdk.creativesFile = creativesFile;
    if (sdk.initialized) Log("advert SDK settings changed; they apply from the next initialisation");
}

void MobileAds::Initialize(const std::string& appId, const AdsConfig& config,
                           const std::filesystem::path& creativesFile) {
    // Configure releases the mutex before the next call locks it again, as it is not recursive. If
    // the SDK is already running, the settings are still stored although the second call is
    // ignored.
    Configure(config, creativesFile);
    Initialize(appId);
}

void MobileAds::Initialize(const std::string& appId) {
    auto& sdk = detail::Sdk::Get();
    AdsConfig config;
    std::filesystem::path creativesFile;
    {
        std::lock_guard<std::mutex> lock(sdk.mutex);
        if (sdk.initialized) {
            Log("advert SDK already initialised (app=" + sdk.appId + "); ignoring app=" + appId);
            return;
        }
        // Copied out so that the data file can be read below without holding the mutex.
        config = sdk.pendingConfig;
        creativesFile = sdk.creativesFile;
    }
    AdsConfig checked = Sanitised(config);
    detail::CreativeCatalogue catalogue = detail::LoadCreatives(creativesFile);
    // Counted now because the catalogue is moved from before the log line is written.
    size_t count = catalogue.creatives.size();
    {
        std::lock_guard<std::mutex> lock(sdk.mutex);
        sdk.initialized = true;
        sdk.appId = appId;
        sdk.config = checked;
        sdk.catalogue = std::move(catalogue);
        sdk.clock = 0;
        sdk.requests.clear();
        // The same seed restarts the same random sequence on each initialisation.
        sdk.rng.seed(checked.seed);
    }
    // Start must be called without locks, and by now the state the worker shares is complete.
    sdk.Start();
    char settings[160];
    std::snprintf(settings, sizeof settings, " creatives=%zu fill=%g latency=%dms video=%gs", count,
                  checked.fillRate, checked.loadLatencyMs, checked.videoSeconds);
    Log("advert SDK initialised app=" + appId + settings);
}

void MobileAds::Shutdown() {
    auto& sdk = detail::Sdk::Get();
    // A handler runs on the very thread that Stop has to end, so the request is refused there.
    if (sdk.OnWorker()) {
        Log("advert SDK: cannot be shut down from one of its own event handlers");
        return;
    }
    sdk.Stop();
    bool wasRunning = false;
    {
        std::lock_guard<std::mutex> lock(sdk.mutex);
        wasRunning = sdk.initialized;
        sdk.initialized = false;
        sdk.fullScreen.reset();
        // The ad objects stay registered and only their flags are reset, so after another
        // initialisation a banner must be loaded and shown again.
        for (auto& c : sdk.cores) {
            c->loadPending = c->loadQueued = false;
            c->loaded = c->shown = false;
        }
    }
    RewardBasedVideoAd::Instance().ClearHandlers();
    if (wasRunning) Log("advert SDK shut down");
}

bool MobileAds::IsInitialized() {
    auto& sdk = detail::Sdk::Get();
    std::lock_guard<std::mutex> lock(sdk.mutex);
    return sdk.initialized;
}

void MobileAds::Tick(double realDt) {
    auto& sdk = detail::Sdk::Get();
    {
        std::lock_guard<std::mutex> lock(sdk.mutex);
        if (!sdk.initialized) return;
        sdk.AdvanceLocked(realDt);
    }
    // Handlers for events posted by this step have finished when Tick returns, unless it was
    // called from a handler, where the wait does nothing. The mutex must be free by then.
    sdk.WaitIdle();
}

void MobileAds::AttachOverlays(Engine& engine) {
    auto& o = TheOverlays();
    for (Overlay* overlay : {static_cast<Overlay*>(&o.banners), static_cast<Overlay*>(&o.interstitial),
                             static_cast<Overlay*>(&o.video)}) {
        const auto& list = engine.overlays();
        // Each overlay is looked up separately, so repeated calls add no duplicates and a missing
        // one is put back.
        if (std::find(list.begin(), list.end(), overlay) == list.end()) engine.AddOverlay(overlay);
    }
}

void MobileAds::DetachOverlays(Engine& engine) {
    auto& o = TheOverlays();
    engine.RemoveOverlay(&o.banners);
    engine.RemoveOverlay(&o.interstitial);
    engine.RemoveOverlay(&o.video);
}

// A shown advert takes precedence: waiting loads are filled only when nothing is on screen.
bool MobileAds::Complete() {
    auto& sdk = detail::Sdk::Get();
    bool acted = false;
    {
        std::lock_guard<std::mutex> lock(sdk.mutex);
        if (!sdk.initialized) return false;
        if (sdk.fullScreen) {
            const bool video = sdk.fullScreen->format == AdFormat::RewardedVideo;
            if (video) sdk.fullScreen->secondsLeft = 0;
            // A video counts as watched to the end and grants its reward; an interstitial closes
            // without one, even before its two seconds are up.
            sdk.CloseFullScreenLocked(video);
            acted = true;
        } else {
            // Passing false includes loads that are not yet due, so the configured latency is
            // skipped. The list is a separate copy, so posting outcomes does not disturb the loop.
            for (auto& c : sdk.WaitingLoadsLocked(false)) {
                sdk.PostResolveLocked(c, detail::Outcome::Fill);
                acted = true;
            }
        }
    }
    sdk.WaitIdle();
    if (!acted) Log("ad complete: no advert on screen and no load pending");
    return acted;
}

bool MobileAds::Close() {
    auto& sdk = detail::Sdk::Get();
    bool acted = false;
    {
        std::lock_guard<std::mutex> lock(sdk.mutex);
        if (!sdk.initialized) return false;
        auto& ad = sdk.fullScreen;
        if (!ad) {
            Log("ad close: no advert on screen");
        } else if (ad->format == AdFormat::Interstitial &&
                   ad->shownSeconds < detail::Sdk::kInterstitialCloseDelay - 1e-9) {
            char line[96];
            std::snprintf(line, sizeof line, "ad close: the interstitial can be closed after %g s (shown %.2f s)",
                          detail::Sdk::kInterstitialCloseDelay, ad->shownSeconds);
            Log(line);
        } else {
            // False means no reward, so closing a video this way forfeits it.
            sdk.CloseFullScreenLocked(false);
            acted = true;
        }
    }
    sdk.WaitIdle();
    return acted;
}

// Fails the loads not yet handed to the worker, due or not, and leaves an advert on screen alone.
bool MobileAds::Fail() {
    auto& sdk = detail::Sdk::Get();
    bool acted = false;
    {
        std::lock_guard<std::mutex> lock(sdk.mutex);
        if (!sdk.initialized) return false;
        for (auto& c : sdk.WaitingLoadsLocked(false)) {
            sdk.PostResolveLocked(c, detail::Outcome::Fail);
            acted = true;
        }
    }
    sdk.WaitIdle();
    if (!acted) Log("ad fail: no load pending");
    return acted;
}

AdState MobileAds::State() {
    auto& sdk = detail::Sdk::Get();
    std::lock_guard<std::mutex> lock(sdk.mutex);
    AdState s;
    s.initialized = sdk.initialized;
    s.appId = sdk.appId;
    s.requests = sdk.requests;
    for (auto& c : sdk.cores) {
        if (c->loadPending) ++s.loadsPending;
        switch (c->format) {
            case AdFormat::Banner: {
                BannerState b;
                b.unitId = c->unitId;
                b.size = c->size;
                b.position = c->position;
                b.rect = BannerRect(c->size, c->position);
                b.loaded = c->loaded;
                b.shown = c->shown;
                // A banner can be asked to show before its load is filled, so both flags are
                // needed.
                b.visible = c->loaded && c->shown;
                if (c->loaded) b.creative = c->creative.title;
                s.banners.push_back(std::move(b));
                break;
            }
            case AdFormat::Interstitial:
                // Several interstitials may exist; one loaded is enough.
                s.interstitialLoaded = s.interstitialLoaded || c->loaded;
                break;
            case AdFormat::RewardedVideo:
                s.videoLoaded = c->loaded;
                break;
        }
    }
    // Read from the full-screen slot, not the list of live objects, because an advert can outlast
    // the object that showed it.
    if (auto& ad = sdk.fullScreen) {
        if (ad->format == AdFormat::Interstitial) {
            s.interstitialShown = true;
            // Uses the same limit and tolerance as Close, so the two agree on when closing is
            // allowed.
            s.interstitialClosable = ad->shownSeconds >= detail::Sdk::kInterstitialCloseDelay - 1e-9;
            s.interstitialCreative = ad->shownCreative.title;
        } else if (ad->format == AdFormat::RewardedVideo) {
            s.videoShown = true;
            s.videoSecondsLeft = ad->secondsLeft;
            s.videoCreative = ad->shownCreative.title;
        }
    }
    return s;
}

}  // namespace sky::ads
