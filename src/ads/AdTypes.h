#pragma once
#include <algorithm>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sky::ads {

enum class AdFormat { Banner, Interstitial, RewardedVideo };
const char* ToString(AdFormat format);

// Smart: the full screen width, a height the SDK picks. Banner: the standard 320x50.
enum class AdSize { Smart, Banner };
enum class AdPosition { Top, Bottom, TopLeft, TopRight };
const char* ToString(AdSize size);
const char* ToString(AdPosition position);

// Arguments of an advert event; events without data pass the plain base.
struct EventArgs {
    virtual ~EventArgs() = default;
};

struct AdFailedToLoadEventArgs : EventArgs {
    std::string message;
    explicit AdFailedToLoadEventArgs(std::string m = {}) : message(std::move(m)) {}
};

struct Reward : EventArgs {
    std::string type;
    double amount = 0;
    Reward(std::string t = {}, double a = 0) : type(std::move(t)), amount(a) {}
};

// A list of handlers for one advert event. Handlers run on the SDK's worker thread, so anything
// that touches the game must be handed to the frame thread from inside the handler. Adding and
// removing is safe from any thread, also from inside a handler.
template <class Args = EventArgs>
class Event {
public:
    using Handler = std::function<void(void* sender, const Args& args)>;
    using Token = uint64_t;

    Token Add(Handler handler) {
        std::lock_guard<std::mutex> lock(mutex_);
        handlers_.emplace_back(++lastToken_, std::move(handler));
        return lastToken_;
    }
    Event& operator+=(Handler handler) {
        Add(std::move(handler));
        return *this;
    }
    void Remove(Token token) {
        std::lock_guard<std::mutex> lock(mutex_);
        std::erase_if(handlers_, [&](const auto& h) { return h.first == token; });
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        handlers_.clear();
    }
    size_t size() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return handlers_.size();
    }
    // Calls every handler in subscription order; handlers added meanwhile wait for the next raise.
    void Raise(void* sender, const Args& args) const {
        std::vector<std::pair<Token, Handler>> copy;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            copy = handlers_;
        }
        for (auto& [token, handler] : copy)
            if (handler) handler(sender, args);
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::pair<Token, Handler>> handlers_;
    Token lastToken_ = 0;
};

// Settings of the house-ads provider; the desktop build takes them from the command line.
struct AdsConfig {
    double fillRate = 1.0;      // chance that a load is filled, 0..1
    int loadLatencyMs = 300;    // real time from a request to its outcome
    double videoSeconds = 5.0;  // length of a rewarded video
    uint32_t seed = 20240601;   // fill rolls and creative picks repeat from run to run

    // One command-line option ("--ad-fill-rate", "--ad-latency-ms", "--ad-video-seconds",
    // "--ad-seed") with its value. A bad value leaves the setting as it was.
    enum class OptionResult { NotOurs, Applied, BadValue };
    OptionResult ApplyOption(std::string_view name, std::string_view value, std::string* error = nullptr);
    // Lines for --help.
    static const char* OptionsHelp();
};

}  // namespace sky::ads
