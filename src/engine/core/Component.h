#pragma once
#include <functional>
#include <string>

#include "engine/core/Ref.h"
#include "engine/time/Task.h"

namespace sky {

class GameObject;
class Transform;
class Engine;
class Collider;
class Collider2D;

// Base of every behaviour. The engine calls the lifecycle hooks in the documented order:
// Awake, OnEnable, Start (once, before the first Update), Update, LateUpdate, OnDisable, OnDestroy.
class Component : public Trackable {
public:
    Component() = default;
    ~Component() override;

    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const;
    Engine& engine() const;
    const std::string& tag() const;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool e);
    bool isActiveAndEnabled() const;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void FixedUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnTriggerEnter(Collider&) {}
    virtual void OnTriggerEnter2D(Collider2D&) {}
    virtual void OnApplicationPause(bool /*paused*/) {}

    // Timed sequences owned by this component: they end when its object is destroyed or deactivated.
    void StartCoroutine(Task task);
    void StopAllCoroutines();
    // Runs fn once after `seconds` of scaled game time (a one-step sequence).
    void Invoke(std::function<void()> fn, float seconds);

    // The registered type name ("MainMenu"); empty for unregistered helpers.
    const std::string& TypeName() const { return typeName_; }

private:
    friend class GameObject;
    friend class Engine;
    friend class ComponentRegistry;
    GameObject* owner_ = nullptr;
    std::string typeName_;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool startQueued_ = false;
    bool enabledNotified_ = false;  // OnEnable called without a matching OnDisable
    bool destroyed_ = false;
    bool registered_ = false;       // listed in the engine's component list
};

}  // namespace sky
