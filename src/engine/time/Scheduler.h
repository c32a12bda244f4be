#pragma once
#include <vector>

#include "engine/core/Ref.h"
#include "engine/time/Task.h"

namespace sky {

class Component;
class Time;

// Runs the timed sequences of every component; a sequence ends with its owner's object.
class Scheduler {
public:
    void Add(Component& owner, Task task);
    void StopOwner(const Component* owner);
    void Run(const Time& time);
    size_t size() const { return entries_.size(); }
    void Clear() { entries_.clear(); }

private:
    struct Entry {
        Ref<Component> owner;
        const Component* raw;
        Task task;
    };
    std::vector<Entry> entries_;
};

}  // namespace sky
