/*
 * Forwards a component's queries and timed sequences to its owner and the owner's engine, and
 * turns enable switches into paired OnEnable and OnDisable calls. Accessors such as transform()
 * use the owner unchecked, so they need a component already attached to an object.
 */
#include "engine/core/Component.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

namespace sky {

Component::~Component() {
    if (owner_ && registered_) owner_->engine().OnComponentRemoved(*this);
}

Transform& Component::transform() const { return owner_->transform(); }
Engine& Component::engine() const { return owner_->engine(); }
const std::string& Component::tag() const { return owner_->tag; }

bool Component::isActiveAndEnabled() const { return enabled_ && owner_ && owner_->activeInHierarchy(); }

void Component::SetEnabled(bool e) {
    if (enabled_ == e) return;
    enabled_ = e;
    // While the object is inactive only the flag changes; Engine::OnActivated reads enabled_ later
    // and sends OnEnable then. enabledNotified_ keeps the two hooks strictly alternating.
    if (!owner_ || !owner_->activeInHierarchy() || !awoken_ || destroyed_ || owner_->destroying()) return;
    if (e && !enabledNotified_) {
        enabledNotified_ = true;
        OnEnable();
        if (!started_ && !startQueued_) engine().QueueStart(*this);
    } else if (!e && enabledNotified_) {
        enabledNotified_ = false;
        OnDisable();
    }
}

void Component::StartCoroutine(Task task) { engine().scheduler().Add(*this, std::move(task)); }

void Component::StopAllCoroutines() { engine().scheduler().StopOwner(this); }

namespace {
Task DelayedCall(std::function<void()> fn, double seconds) {
    co_await Wait(seconds);
    fn();
}
}  // namespace

void Component::Invoke(std::function<void()> fn, float seconds) { StartCoroutine(DelayedCall(std::move(fn), seconds)); }

}  // namespace sky
