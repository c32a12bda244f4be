/*
 * Shared set-up for the advert tests: a configuration, a recorder for events and a fixture that
 * starts and stops the ad service. A test calls Init first, then loads adverts and ticks the
 * service to settle them. RecordVideo turns the rewarded video's callbacks into strings, so a test
 * can compare a whole sequence at once.
 */
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ads/MobileAds.h"
#include "ads/RewardBasedVideoAd.h"

namespace sky::ads::testing {

inline std::filesystem::path ShippedCreatives() {
    return std::filesystem::path(SKYBUS_SOURCE_ASSETS) / "ads" / "houseads.json";
}

// The defaults make loads predictable: everything fills, nothing waits, and the fixed seed keeps
// random choices repeatable.
inline AdsConfig Config(double fillRate = 1.0, int latencyMs = 0, double videoSeconds = 1.0, uint32_t seed = 7) {
    AdsConfig c;
    c.fillRate = fillRate;
    c.loadLatencyMs = latencyMs;
    c.videoSeconds = videoSeconds;
    c.seed = seed;
    return c;
}

// Events as the worker raised them, with the thread each arrived on.
class Recorder {
public:
    void Add(std::string event) {
        // One lock covers both pushes, so entry i of events_ and entry i of threads_ always
        // describe the same event.
        std::lock_guard<std::mutex> lock(mutex_);
        events_.push_back(std::move(event));
        threads_.push_back(std::this_thread::get_id());
    }
    std::vector<std::string> events() const {
        // Returns a copy made under the lock, so the caller can go through it while more events
        // arrive.
        std::lock_guard<std::mutex> lock(mutex_);
        return events_;
    }
    std::vector<std::thread::id> threads() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return threads_;
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        events_.clear();
        threads_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> events_;
    std::vector<std::thread::id> threads_;
};

// Subscribes the recorder to all seven events of the rewarded video; the reward is written
// as "rewarded coins 100", a failure as "failed <message>".
inline void RecordVideo(Recorder& r) {
    auto& v = RewardBasedVideoAd::Instance();
    auto video = &v;
    auto plain = [&r, video](const char* name) {
        // Holds the recorder by reference, so it must outlive the subscription. A sender other
        // than the singleton is recorded as text, which makes the expected sequence fail to match.
        return [&r, video, name](void* sender, const EventArgs&) {
            r.Add(sender == video ? name : "wrong sender");
        };
    };
    v.OnAdLoaded += plain("loaded");
    v.OnAdFailedToLoad += [&r](void*, const AdFailedToLoadEventArgs& e) { r.Add("failed " + e.message); };
    v.OnAdOpening += plain("opening");
    v.OnAdStarted += plain("started");
    v.OnAdRewarded += [&r](void*, const Reward& w) {
        // The cast drops any fraction, so the text reads "100" and not "100.000000".
        r.Add("rewarded " + w.type + " " + std::to_string(static_cast<int>(w.amount)));
    };
    v.OnAdClosed += plain("closed");
    v.OnAdLeavingApplication += plain("leaving");
}

class AdsTest : public ::testing::Test {
protected:
    void Init(const AdsConfig& config = Config()) { MobileAds::Initialize("app-test", config, ShippedCreatives()); }
    // GoogleTest runs this even after a failed assertion, so the next test can initialise afresh.
    void TearDown() override { MobileAds::Shutdown(); }

    static AdRequest NonPersonalised() { return AdRequest::Builder().AddExtra("npa", "1").Build(); }
    // Loads the rewarded video and settles the load.
    static void LoadVideo() {
        RewardBasedVideoAd::Instance().LoadAd(AdRequest::Builder().Build(), "video-unit");
        MobileAds::Tick(0.0);
        // A failed ASSERT leaves this helper but not the test that called it.
        ASSERT_TRUE(RewardBasedVideoAd::Instance().IsLoaded());
    }

    Recorder recorder;
};

}  // namespace sky::ads::testing
