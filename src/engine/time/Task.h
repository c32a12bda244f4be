#pragma once
#include <coroutine>
#include <exception>
#include <utility>

namespace sky {

// A timed sequence: a C++20 coroutine that runs at once up to its first wait, then continues on the
// first frame at which its wait has passed. The component that starts it owns it.
class Task {
public:
    enum class Clock { None, Scaled, Real, Frame };
    struct WaitState {
        Clock clock = Clock::None;
        double until = 0.0;
    };
    struct promise_type {
        WaitState wait;
        Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };

    Task() = default;
    explicit Task(std::coroutine_handle<promise_type> h) : h_(h) {}
    Task(Task&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Task& operator=(Task&& o) noexcept {
        if (this != &o) {
            Reset();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { Reset(); }

    bool valid() const { return static_cast<bool>(h_); }
    bool done() const { return !h_ || h_.done(); }
    const WaitState& wait() const { return h_.promise().wait; }
    void Resume() {
        if (h_ && !h_.done()) h_.resume();
    }
    void Reset() {
        if (h_) h_.destroy();
        h_ = {};
    }

private:
    std::coroutine_handle<promise_type> h_;
};

struct WaitAwaiter {
    Task::Clock clock;
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Task::promise_type> h) const noexcept;
    void await_resume() const noexcept {}
};

// co_await Wait(s): s seconds of scaled game time (stops at time scale 0).
WaitAwaiter Wait(double seconds);
// co_await WaitRealtime(s): s seconds of real time, whatever the time scale.
WaitAwaiter WaitRealtime(double seconds);
// co_await NextFrame(): continue on the next frame.
WaitAwaiter NextFrame();

}  // namespace sky
