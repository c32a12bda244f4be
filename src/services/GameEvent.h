#pragma once
#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace sky {

// A main-thread event with removable subscriptions. Handlers run in subscription order; one that
// subscribes or unsubscribes while the event is raised takes effect from the next raise.
template <class... Args>
class GameEvent {
public:
    using Handler = std::function<void(Args...)>;
    using Token = uint64_t;

    Token Add(Handler handler) {
        handlers_.emplace_back(++lastToken_, std::move(handler));
        return lastToken_;
    }
    void Remove(Token token) {
        std::erase_if(handlers_, [token](const auto& h) { return h.first == token; });
    }
    size_t size() const { return handlers_.size(); }
    void Raise(Args... args) const {
        auto copy = handlers_;
        for (auto& [token, handler] : copy)
            if (handler) handler(args...);
    }

private:
    std::vector<std::pair<Token, Handler>> handlers_;
    Token lastToken_ = 0;
};

}  // namespace sky
