/*
 * Runs the advert SDK on creatives read from a JSON file, with settings taken from options. A
 * request waits in its core until AdvanceLocked finds it due and queues a job; RunJob then decides
 * between fill and failure, and Raise calls the owner's handlers. The lock named mutex guards the
 * shared state and the queue, while dispatch is held as handlers run. Handlers run with mutex
 * released, so they can call back into the SDK. Jobs are accepted only between Start and Stop.
 */
#include "ads/HouseAds.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/platform/InputFile.h"
#include "engine/platform/Log.h"
#include "engine/platform/Threads.h"

namespace sky::ads {

const char* ToString(AdFormat format) {
    switch (format) {
        case AdFormat::Banner: return "banner";
        case AdFormat::Interstitial: return "interstitial";
        case AdFormat::RewardedVideo: return "rewarded";
    }
    return "?";
}

const char* ToString(AdSize size) { return size == AdSize::Smart ? "smart" : "320x50"; }

const char* ToString(AdPosition position) {
    switch (position) {
        case AdPosition::Top: return "top";
        case AdPosition::Bottom: return "bottom";
        case AdPosition::TopLeft: return "top-left";
        case AdPosition::TopRight: return "top-right";
    }
    return "?";
}

AdRect BannerRect(AdSize size, AdPosition position) {
    if (size == AdSize::Smart) {
        // Only Bottom moves the strip, to y = 1080 - 90 = 990. The two corner positions give the
        // same strip as Top.
        float y = position == AdPosition::Bottom ? kCanvasHeight - kSmartBannerHeight : 0.0f;
        return {0.0f, y, kCanvasWidth, kSmartBannerHeight};
    }
    const float w = 320.0f, h = 50.0f;
    switch (position) {
        // Centred: (1920 - 320) / 2 puts the left edge at x = 800.
        case AdPosition::Top: return {(kCanvasWidth - w) / 2, 0, w, h};
        case AdPosition::Bottom: return {(kCanvasWidth - w) / 2, kCanvasHeight - h, w, h};
        case AdPosition::TopLeft: return {0, 0, w, h};
        case AdPosition::TopRight: return {kCanvasWidth - w, 0, w, h};
    }
    return {0, 0, w, h};
}

namespace {

// The whole text must be the number. For "5s" out may already hold 5 although the result is false,
// so callers parse into a local and copy it only on success.
template <class T>
bool ParseNumber(std::string_view text, T& out) {
    if (text.empty()) return false;
#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 17000
    // The browser build's C++ library reads only integers with from_chars.
    if constexpr (std::is_floating_point_v<T>) {
        // strtod needs a terminated string, which a string_view does not promise.
        const std::string copy(text);
        char* end = nullptr;
        out = static_cast<T>(std::strtod(copy.c_str(), &end));
        // strtod skips leading blanks and from_chars does not, so a leading blank is refused here
        // to keep both branches alike.
        return end == copy.c_str() + copy.size() && !std::isspace(static_cast<unsigned char>(copy[0]));
    } else
#endif
    {
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
        return ec == std::errc() && end == text.data() + text.size();
    }
}

}  // namespace

AdsConfig::OptionResult AdsConfig::ApplyOption(std::string_view name, std::string_view value, std::string* error) {
    auto bad = [&](const char* what) {
        if (error) *error = std::string(name) + ": " + what + ", got \"" + std::string(value) + "\"";
        return OptionResult::BadValue;
    };
    if (name == "--ad-fill-rate") {
        double v = 0;
        // Written as a negated range because a NaN fails both comparisons and is refused; testing
        // v < 0 || v > 1 would let it through.
        if (!ParseNumber(value, v) || !(v >= 0.0 && v <= 1.0)) return bad("expects a number from 0 to 1");
        fillRate = v;
        return OptionResult::Applied;
    }
    if (name == "--ad-latency-ms") {
        int v = 0;
        if (!ParseNumber(value, v) || v < 0 || v > 600000) return bad("expects milliseconds from 0 to 600000");
        loadLatencyMs = v;
        return OptionResult::Applied;
    }
    if (name == "--ad-video-seconds") {
        double v = 0;
        if (!ParseNumber(value, v) || !(v > 0.0 && v <= 3600.0)) return bad("expects seconds above 0, at most 3600");
        videoSeconds = v;
        return OptionResult::Applied;
    }
    if (name == "--ad-seed") {
        uint32_t v = 0;
        // For an unsigned type from_chars takes no minus sign and reports 4294967296 as out of
        // range, so both are bad values.
        if (!ParseNumber(value, v)) return bad("expects a whole number from 0 to 4294967295");
        seed = v;
        return OptionResult::Applied;
    }
    return OptionResult::NotOurs;
}

const char* AdsConfig::OptionsHelp() {
    return "  --ad-fill-rate R      chance that an advert load is filled, 0..1 (default 1)\n"
           "  --ad-latency-ms MS    real time an advert load takes (default 300)\n"
           "  --ad-video-seconds S  length of a rewarded video (default 5)\n"
           "  --ad-seed N           seed of the advert fill rolls and picks\n";
}

}  // namespace sky::ads

namespace sky::ads::detail {

namespace {

// Takes six or eight hex digits after the '#'; with six the alpha stays 1. The output is written
// only when every digit is good.
bool ParseHexColor(const std::string& s, Color& out) {
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    float v[4] = {1, 1, 1, 1};
    // Seven characters give three rounds and nine give four. "#FF8000" yields 255, 128 and 0,
    // stored as 1, about 0.502 and 0.
    for (size_t i = 0; i * 2 + 1 < s.size(); ++i) {
        int hi = nibble(s[1 + i * 2]), lo = nibble(s[2 + i * 2]);
        if (hi < 0 || lo < 0) return false;
        v[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    out = {v[0], v[1], v[2], v[3]};
    return true;
}

bool IsWebAddress(const std::string& url) { return url.starts_with("https://") || url.starts_with("http://"); }

}  // namespace

// A problem with the file as a whole returns an empty catalogue, which RunJob later reports as "No
// fill". A bad entry in the list costs only itself.
CreativeCatalogue LoadCreatives(const std::filesystem::path& file) {
    CreativeCatalogue out;
    const std::string where = "house ads " + file.string();
    std::string why;
    auto text = ReadTextFile(file, kCreativesFileLimit, &why);
    if (!text) {
        Log("house ads " + why + "; no house adverts will fill");
        return out;
    }
    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(*text);
    } catch (const std::exception& e) {
        Log(where + ": not valid JSON (" + e.what() + "); no house adverts will fill");
        return out;
    }
    if (!doc.is_object() || !doc.contains("creatives") || !doc["creatives"].is_array()) {
        Log(where + ": expects an object with a \"creatives\" list; no house adverts will fill");
        return out;
    }
    if (doc.contains("reward")) {
        const auto& r = doc["reward"];
        // A missing key reads as null and fails the type test. The tests run before the get calls,
        // which throw on a wrong type, and is_object comes first because value throws on anything
        // else.
        if (r.is_object() && r.value("type", nlohmann::json()).is_string() &&
            r.value("amount", nlohmann::json()).is_number())
            out.reward = Reward(r["type"].get<std::string>(), r["amount"].get<double>());
        else
            Log(where + ": \"reward\" needs a text \"type\" and a number \"amount\"; using the default");
    }
    const auto& list = doc["creatives"];
    for (size_t i = 0; i < list.size(); ++i) {
        const auto& j = list[i];
        const std::string at = where + ": creatives[" + std::to_string(i) + "]";
        if (!j.is_object()) {
            Log(at + " is not an object; skipped");
            continue;
        }
        // Hides the outer text, the file's contents, for the rest of the loop body.
        auto text = [&](const char* key, std::string& dst) {
            auto it = j.find(key);
            if (it == j.end() || !it->is_string() || it->get<std::string>().empty()) {
                Log(at + "." + key + " must be a non-empty text; skipped");
                return false;
            }
            dst = it->get<std::string>();
            return true;
        };
        auto color = [&](const char* key, Color& dst) {
            auto it = j.find(key);
            if (it == j.end() || !it->is_string() || !ParseHexColor(it->get<std::string>(), dst)) {
                Log(at + "." + key + " must be a colour \"#RRGGBB\"; skipped");
                return false;
            }
            return true;
        };
        Creative c;
        // Stops at the first bad field, so an entry with several mistakes logs one of them per
        // run.
        if (!text("id", c.id) || !text("title", c.title) || !text("pitch", c.pitch) || !text("store", c.storeUrl) ||
            !color("background", c.background) || !color("accent", c.accent))
            continue;
        // The tagline may be missing or empty, and DrawBanner then places the title alone; a value
        // of another type drops the entry.
        if (auto it = j.find("tagline"); it != j.end()) {
            if (!it->is_string()) {
                Log(at + ".tagline must be a text; skipped");
                continue;
            }
            c.tagline = it->get<std::string>();
        }
        // The overlays hand this address to OpenURL on a click, so entries with another scheme are
        // left out here.
        if (!IsWebAddress(c.storeUrl)) {
            Log(at + ".store must be an http or https address; skipped");
            continue;
        }
        out.creatives.push_back(std::move(c));
    }
    return out;
}

Sdk& Sdk::Get() {
    static Sdk sdk;
    return sdk;
}

// A std::thread destroyed while joinable ends the program, so the worker is joined first.
Sdk::~Sdk() { Stop(); }

void Sdk::RegisterLocked(const std::shared_ptr<AdCore>& core) { cores.push_back(core); }

void Sdk::UnregisterLocked(AdCore& core) {
    std::erase_if(cores, [&](const auto& c) { return c.get() == &core; });
    // A resolve job already queued for this core finds loadPending false and does nothing.
    core.loadPending = false;
    core.loadQueued = false;
    // A full-screen advert stays up until the player closes it, as `fullScreen` still holds it.
}

// The address is only compared, not read through; null means the core is not registered.
std::shared_ptr<AdCore> Sdk::FindLocked(const AdCore* core) const {
    for (auto& c : cores)
        if (c.get() == core) return c;
    return nullptr;
}

void Sdk::RequestLoadLocked(const std::shared_ptr<AdCore>& core, const AdRequest& request) {
    // Recorded and logged before the initialised check, so a dropped request leaves a trace too.
    requests.push_back({core->format, core->unitId, request.extras()});
    Log(std::string("ad request ") + ToString(core->format) + " unit=" + core->unitId +
        " extras=" + request.ExtrasText());
    if (!initialized) {
        Log("ad request dropped: the advert SDK is not initialised");
        return;
    }
    // A request while one is in flight for the same object rides on it, unless it asks for other
    // extras (the consent changed): then it replaces it, and an advert loaded for the earlier
    // extras is dropped, so what shows next was chosen under the latest consent.
    const bool sameExtras = core->requestExtras == request.extras();
    // An advert already loaded does not stop a new request: with the same extras it stays showable
    // while the next one loads.
    if (core->loadPending && sameExtras) return;
    if (core->loaded && !sameExtras) {
        core->loaded = false;
        Log(std::string("ad dropped ") + ToString(core->format) + " unit=" + core->unitId +
            ": it was loaded for other extras");
    }
    core->requestExtras = request.extras();
    core->loadPending = true;
    // A job may still be queued for the replaced request. Clearing the flag lets the new one be
    // queued when due, and the old job is dropped by its number: it carries 7, say, while the core
    // now holds 8.
    core->loadQueued = false;
    // Measured on the clock that AdvanceLocked moves: at clock 10.0 a latency of 300 ms gives
    // 10.3.
    core->loadDue = clock + config.loadLatencyMs / 1000.0;
    core->loadSequence = ++nextSequence;
}

void Sdk::PostEventLocked(const std::shared_ptr<AdCore>& core, EventKind kind, std::string message) {
    if (!running_) return;
    Job job;
    job.core = core;
    job.kind = kind;
    job.message = std::move(message);
    job.reward = catalogue.reward;
    jobs_.push_back(std::move(job));
    wake_.notify_one();
}

void Sdk::PostResolveLocked(const std::shared_ptr<AdCore>& core, Outcome outcome) {
    if (!running_) return;
    // Keeps the next frames from queuing the same load again before the worker gets to it.
    core->loadQueued = true;
    Job job;
    job.core = core;
    job.resolve = true;
    job.loadSequence = core->loadSequence;
    job.outcome = outcome;
    jobs_.push_back(std::move(job));
    wake_.notify_one();
}

std::vector<std::shared_ptr<AdCore>> Sdk::WaitingLoadsLocked(bool dueOnly) const {
    std::vector<std::shared_ptr<AdCore>> out;
    for (auto& c : cores)
        if (c->loadPending && !c->loadQueued && (!dueOnly || c->loadDue <= clock + 1e-9)) out.push_back(c);
    // The cores are in registration order, so sorting by request number makes the loads resolve,
    // and draw their random numbers, in the order they were asked for.
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a->loadSequence < b->loadSequence; });
    return out;
}

bool Sdk::ShowFullScreenLocked(const std::shared_ptr<AdCore>& core) {
    const std::string what = std::string(ToString(core->format)) + " unit=" + core->unitId;
    // The first reason that applies is the one logged.
    const char* refusal = !initialized    ? "the advert SDK is not initialised"
                          : !core->loaded ? "nothing is loaded"
                          : fullScreen    ? "another advert is on screen"
                                          : nullptr;
    if (refusal) {
        Log("ad show " + what + " refused: " + refusal);
        return false;
    }
    // One load serves one show. With loaded cleared, the next advert can load while this one is
    // up, which is why the creative is copied.
    core->loaded = false;
    core->shown = true;
    core->shownCreative = core->creative;
    core->shownSeconds = 0;
    fullScreen = core;
    Log("ad shown " + what + " creative=" + core->shownCreative.id);
    return true;
}

// Hands the address back instead of opening it, because the caller holds the mutex. The event is
// only queued here.
std::string Sdk::ClickLocked(const std::shared_ptr<AdCore>& core, const Creative& creative) {
    Log(std::string("ad clicked ") + ToString(core->format) + " unit=" + core->unitId + " creative=" + creative.id);
    PostEventLocked(core, EventKind::LeavingApplication);
    return creative.storeUrl;
}

void Sdk::CloseFullScreenLocked(bool rewarded) {
    // Moved to a local so the core lives until the end of this function, even if its view was
    // destroyed and the slot was the last owner.
    auto ad = std::move(fullScreen);
    fullScreen.reset();
    if (!ad) return;
    ad->shown = false;
    Log(std::string("ad closed ") + ToString(ad->format) + " unit=" + ad->unitId +
        (ad->format == AdFormat::RewardedVideo ? (rewarded ? " watched=yes" : " watched=no") : ""));
    // The queue is first in, first out, so the handlers see the reward before the close.
    if (rewarded) PostEventLocked(ad, EventKind::Rewarded);
    PostEventLocked(ad, EventKind::Closed);
}

void Sdk::AdvanceLocked(double dt) {
    // A NaN added to the clock would make every later due test false, and a negative step would
    // run time backwards; both count as no time passed.
    if (!std::isfinite(dt) || dt < 0) dt = 0;
    clock += dt;
    if (fullScreen) {
        fullScreen->shownSeconds += dt;
        if (fullScreen->format == AdFormat::RewardedVideo) {
            fullScreen->secondsLeft = std::max(0.0, fullScreen->secondsLeft - dt);
            // With 0.010 s left and a frame of 0.016 s the countdown stops at 0 and the advert
            // closes here with its reward.
            if (fullScreen->secondsLeft <= 1e-9) CloseFullScreenLocked(true);
        }
    }
    for (auto& c : WaitingLoadsLocked(true)) PostResolveLocked(c, Outcome::Natural);
}

void Sdk::Start() {
    std::lock_guard<std::mutex> lock(mutex);
    if (running_) return;
    running_ = true;
    stopping_ = false;
    // Without threads the queue is worked through by WaitIdle, which the frame calls every tick:
    // a timer on the main thread in place of the worker.
    if constexpr (!kHaveThreads) return;
    // The worker's first act is to take the mutex held here, so workerId_ is stored before any job
    // runs.
    worker_ = std::thread([this] { WorkerLoop(); });
    workerId_ = worker_.get_id();
}

void Sdk::Stop() {
    // The worker cannot join itself, so a call from a handler is refused.
    if (OnWorker()) {
        Log("advert SDK: cannot be shut down from one of its own event handlers");
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!running_) return;
        // Set under the mutex so the worker cannot miss it between testing its condition and going
        // to sleep. The lock is released before the join because the worker needs it to leave its
        // loop.
        stopping_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
    {
        std::lock_guard<std::mutex> lock(mutex);
        running_ = false;
        stopping_ = false;
        busy_ = false;
        // Jobs still waiting are dropped and their events are not raised.
        jobs_.clear();
    }
    workerId_ = std::thread::id();
    idle_.notify_all();
}

void Sdk::WaitIdle() {
    // During a handler busy_ is true, so the worker would wait for itself until the timeout.
    if (OnWorker()) return;
    if constexpr (!kHaveThreads) {
        RunQueuedHere();
        return;
    }
    std::unique_lock<std::mutex> lock(mutex);
    if (!running_) return;
    // A handler that blocks on the frame thread would hang the game here; give up and say so.
    if (!idle_.wait_for(lock, std::chrono::seconds(5), [&] { return stopping_ || (jobs_.empty() && !busy_); }))
        Log("advert SDK: event handlers still busy after 5 s; the frame goes on");
}

void Sdk::WorkerLoop() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        // The condition is tested under the lock, so a job posted before the wait begins is still
        // seen.
        wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
        if (stopping_) break;
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        // Marks the job that has left the queue but is still running; without it WaitIdle could
        // return while a handler is active.
        busy_ = true;
        // RunJob and the handlers take this mutex themselves, and it is not recursive.
        lock.unlock();
        RunJob(job);
        lock.lock();
        busy_ = false;
        // Events that the job queued keep the list non-empty, so idle is announced only after
        // those have run as well.
        if (jobs_.empty()) idle_.notify_all();
    }
    busy_ = false;
    idle_.notify_all();
}

// The lock is open while a job runs, so running_ and the queue are tested again on every turn.
void Sdk::RunQueuedHere() {
    std::unique_lock<std::mutex> lock(mutex);
    // Only the jobs queued so far: what their events queue in turn waits for the next tick, as it
    // would wait for the worker's next turn.
    for (size_t n = jobs_.size(); n > 0 && running_ && !jobs_.empty(); --n) {
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        lock.unlock();
        RunJob(job);
        lock.lock();
    }
}

// A resolve job settles the load and then turns into the matching event; other jobs go straight to
// Raise.
void Sdk::RunJob(Job& job) {
    if (job.resolve) {
        std::lock_guard<std::mutex> lock(mutex);
        AdCore& ad = *job.core;
        // Drops the job if the view is gone, the load was cancelled, or a newer request took its
        // place.
        if (!ad.alive || !ad.loadPending || ad.loadSequence != job.loadSequence) return;
        ad.loadPending = false;
        ad.loadQueued = false;
        const std::string what = std::string(ToString(ad.format)) + " unit=" + ad.unitId;
        std::string failure;
        if (ad.unitId.empty()) {
            failure = "Invalid request: no ad unit id";
        } else if (catalogue.creatives.empty()) {
            failure = "No fill: no house creatives";
        } else {
            // The roll lies in [0, 1), so a rate of 0 does not fill and a rate of 1 does. It is
            // drawn even when the outcome is forced, whereas a creative is picked only on a fill.
            const bool rolled = std::uniform_real_distribution<double>(0.0, 1.0)(rng) < config.fillRate;
            const bool filled = job.outcome == Outcome::Fill || (job.outcome == Outcome::Natural && rolled);
            if (filled) {
                std::uniform_int_distribution<size_t> pick(0, catalogue.creatives.size() - 1);
                ad.creative = catalogue.creatives[pick(rng)];
                ad.loaded = true;
            } else {
                // The loaded flag is left as it was, so an advert filled earlier for the same
                // extras can still be shown.
                failure = "No fill";
            }
        }
        if (failure.empty()) {
            Log("ad loaded " + what + " creative=" + ad.creative.id);
            job.kind = EventKind::Loaded;
        } else {
            Log("ad failed to load " + what + " reason=" + failure);
            job.kind = EventKind::FailedToLoad;
            job.message = failure;
        }
    }
    Raise(job);
}

void Sdk::Raise(const Job& job) {
    // Held for the whole handler call, which is what makes Retire wait. It is recursive so that a
    // handler may destroy its own view on this thread.
    std::lock_guard<std::recursive_mutex> guard(dispatch);
    AdCore& ad = *job.core;
    if (!ad.alive) return;
    // The reference stays valid even then, because the job holds a share of the core.
    const Raisers& r = ad.raisers;
    void* sender = ad.sender;
    switch (job.kind) {
        case EventKind::Loaded:
            if (r.loaded) r.loaded(sender);
            break;
        case EventKind::FailedToLoad:
            if (r.failedToLoad) r.failedToLoad(sender, job.message);
            break;
        case EventKind::Opening:
            if (r.opening) r.opening(sender);
            break;
        case EventKind::Started:
            if (r.started) r.started(sender);
            break;
        case EventKind::Rewarded:
            if (r.rewarded) r.rewarded(sender, job.reward);
            break;
        case EventKind::Closed:
            if (r.closed) r.closed(sender);
            break;
        case EventKind::LeavingApplication:
            if (r.leavingApplication) r.leavingApplication(sender);
            break;
    }
}

// Must be called without the mutex held: a running handler may need it to finish, and this waits
// for that handler. Once alive is false under dispatch, Raise calls nothing more for the core.
void Sdk::Retire(const std::shared_ptr<AdCore>& core) {
    {
        std::lock_guard<std::recursive_mutex> guard(dispatch);
        core->alive = false;
    }
    std::lock_guard<std::mutex> lock(mutex);
    UnregisterLocked(*core);
}

}  // namespace sky::ads::detail
