/*
 * Keeps suspended coroutines and resumes each once the clock it waits on reaches its deadline. A
 * co_await stores that clock and deadline in the coroutine's promise, and Run compares them with
 * the current readings every frame. Stopped sequences become empty entries, which the end of Run
 * removes.
 */
#include "engine/time/Scheduler.h"

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/time/Time.h"

namespace sky {

void WaitAwaiter::await_suspend(std::coroutine_handle<Task::promise_type> h) const noexcept {
    const Time& t = Engine::Get().time();
    double now = clock == Task::Clock::Real    ? t.realtime()
                 : clock == Task::Clock::Frame ? static_cast<double>(t.frameCount())
                                               : t.time();
    // The deadline is absolute and counts from this suspension: NextFrame at frame 41 waits for
    // 42.
    h.promise().wait = {clock, now + seconds};
}

WaitAwaiter Wait(double seconds) { return {Task::Clock::Scaled, seconds}; }
WaitAwaiter WaitRealtime(double seconds) { return {Task::Clock::Real, seconds}; }
WaitAwaiter NextFrame() { return {Task::Clock::Frame, 1.0}; }

void Scheduler::Add(Component& owner, Task task) {
    if (task.done()) return;  // ran to the end without waiting
    // The raw pointer is only compared for identity in StopOwner; the Ref tells Run whether the
    // owner still exists.
    entries_.push_back({Ref<Component>(&owner), &owner, std::move(task)});
}

void Scheduler::StopOwner(const Component* owner) {
    // Entries stay in place, so a running Run keeps its index.
    for (auto& e : entries_)
        if (e.raw == owner) e.task.Reset();
}

void Scheduler::Run(const Time& time) {
    // Index loop: a resumed sequence may start new ones, which are appended and checked this frame.
    for (size_t i = 0; i < entries_.size(); ++i) {
        Component* owner = entries_[i].owner.get();
        if (!owner || entries_[i].task.done()) continue;
        // Deactivating the object ends the sequence for good; reactivating it does not continue
        // it.
        if (owner->gameObject().destroying() || !owner->gameObject().activeInHierarchy()) {
            entries_[i].task.Reset();
            continue;
        }
        const Task::WaitState& w = entries_[i].task.wait();
        double now = w.clock == Task::Clock::Real    ? time.realtime()
                     : w.clock == Task::Clock::Frame ? static_cast<double>(time.frameCount())
                                                     : time.time();
        if (now + Time::kEpsilon >= w.until) {
            // Resuming may reallocate entries_; keep the task alive outside the vector meanwhile.
            Task t = std::move(entries_[i].task);
            t.Resume();
            entries_[i].task = std::move(t);
        }
    }
    std::erase_if(entries_, [](const Entry& e) { return e.task.done() || !e.owner; });
}

}  // namespace sky
