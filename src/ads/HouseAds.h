#pragma once
// Internals of the advert layer shared by the ad objects, the provider and the overlays.
// Game code uses MobileAds.h, BannerView.h, InterstitialAd.h and RewardBasedVideoAd.h instead.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ads/AdRequest.h"
#include "ads/AdState.h"
#include "ads/AdTypes.h"
#include "engine/core/Color.h"

namespace sky::ads::detail {

// One of the maker's other games, as advertised by the house-ads service.
struct Creative {
    std::string id;
    std::string title;
    std::string pitch;
    std::string tagline;  // a few words for the small banner, where the pitch cannot be read; may be empty
    std::string storeUrl;
    Color background{0.1f, 0.1f, 0.1f, 1};
    Color accent{1, 1, 1, 1};
};

struct CreativeCatalogue {
    std::vector<Creative> creatives;
    Reward reward{"coins", 1};
};

// Reads the house-ads data file. Bad entries are skipped with a log line naming the entry;
// an unreadable file gives an empty catalogue (every load then goes unfilled).
CreativeCatalogue LoadCreatives(const std::filesystem::path& file);

// The callbacks through which the worker raises an ad object's events. Each ad type fills in the
// events it has; the sender is the public ad object.
struct Raisers {
    std::function<void(void*)> loaded;
    std::function<void(void*, const std::string&)> failedToLoad;
    std::function<void(void*)> opening;
    std::function<void(void*)> started;
    std::function<void(void*, const Reward&)> rewarded;
    std::function<void(void*)> closed;
    std::function<void(void*)> leavingApplication;
};

// The state of one ad object, shared between its public handle and the SDK so that a load or an
// event in flight never reaches a destroyed object.
struct AdCore {
    AdFormat format = AdFormat::Banner;
    std::string unitId;
    void* sender = nullptr;
    Raisers raisers;
    // Cleared under Sdk::dispatch when the public object goes away; events are dropped after it.
    std::atomic<bool> alive{true};

    // Everything below is guarded by Sdk::mutex.
    AdSize size = AdSize::Banner;
    AdPosition position = AdPosition::Top;
    bool loadPending = false;
    bool loadQueued = false;  // handed to the worker, outcome not yet known
    double loadDue = 0;
    uint64_t loadSequence = 0;
    bool loaded = false;
    Creative creative;        // the loaded one
    // What the load in flight, or else the loaded advert, was asked for.
    std::map<std::string, std::string> requestExtras;
    bool shown = false;       // banners: asked to show; full-screen ads: on screen
    Creative shownCreative;   // full-screen ads keep theirs while a new one loads
    double shownSeconds = 0;  // real time on screen
    double secondsLeft = 0;   // rewarded video countdown
};

enum class EventKind { Loaded, FailedToLoad, Opening, Started, Rewarded, Closed, LeavingApplication };
enum class Outcome { Natural, Fill, Fail };

// Process-wide SDK state. All of it is guarded by `mutex`; events are raised on the worker thread
// while `dispatch` is held, which is what an ad object's destructor waits for.
// Lock order: dispatch before mutex, never the other way round.
class Sdk {
public:
    static Sdk& Get();
    ~Sdk();

    static constexpr double kInterstitialCloseDelay = 2.0;

    std::mutex mutex;
    std::recursive_mutex dispatch;

    AdsConfig pendingConfig;  // for the next Initialize
    std::filesystem::path creativesFile = std::filesystem::path(SKYBUS_SOURCE_ASSETS) / "ads" / "houseads.json";

    bool initialized = false;
    std::string appId;
    AdsConfig config;
    CreativeCatalogue catalogue;
    double clock = 0;  // real seconds, advanced by Tick only
    uint64_t nextSequence = 0;
    std::vector<std::shared_ptr<AdCore>> cores;  // live ad objects, in creation order
    std::shared_ptr<AdCore> fullScreen;          // the interstitial or video on screen, if any
    std::vector<RequestRecord> requests;
    std::mt19937 rng;

    // ---- called with `mutex` held ------------------------------------------------------------
    void RegisterLocked(const std::shared_ptr<AdCore>& core);
    void UnregisterLocked(AdCore& core);
    void RequestLoadLocked(const std::shared_ptr<AdCore>& core, const AdRequest& request);
    void PostEventLocked(const std::shared_ptr<AdCore>& core, EventKind kind, std::string message = {});
    void PostResolveLocked(const std::shared_ptr<AdCore>& core, Outcome outcome);
    std::shared_ptr<AdCore> FindLocked(const AdCore* core) const;
    // Loads not yet handed to the worker, oldest request first.
    std::vector<std::shared_ptr<AdCore>> WaitingLoadsLocked(bool dueOnly) const;
    bool runningLocked() const { return running_; }
    // Puts a loaded interstitial or video on screen; false (with a log line) when it cannot be.
    bool ShowFullScreenLocked(const std::shared_ptr<AdCore>& core);
    // The player tapped the advertised game: the leaving event follows. Returns its store address.
    std::string ClickLocked(const std::shared_ptr<AdCore>& core, const Creative& creative);
    // Ends the shown full-screen ad; a finished video grants its reward first.
    void CloseFullScreenLocked(bool rewarded);
    // Advances real time: shown ads, then loads that have become due.
    void AdvanceLocked(double dt);

    // ---- called without locks -----------------------------------------------------------------
    void Start();
    void Stop();
    // Returns once the worker has raised everything posted so far (no-op on the worker itself).
    void WaitIdle();
    bool OnWorker() const { return std::this_thread::get_id() == workerId_; }
    // Marks a dying ad object dead, waiting out an event it may be in the middle of.
    void Retire(const std::shared_ptr<AdCore>& core);

private:
    struct Job {
        std::shared_ptr<AdCore> core;
        bool resolve = false;
        uint64_t loadSequence = 0;  // a load replaced since it was handed over is not settled
        Outcome outcome = Outcome::Natural;
        EventKind kind = EventKind::Loaded;
        std::string message;
        Reward reward;
    };
    void WorkerLoop();
    void RunQueuedHere();
    void RunJob(Job& job);
    void Raise(const Job& job);

    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Job> jobs_;
    bool running_ = false;
    bool stopping_ = false;
    bool busy_ = false;
    std::thread worker_;
    std::atomic<std::thread::id> workerId_{};
};

}  // namespace sky::ads::detail
