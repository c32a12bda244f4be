/*
 * Keeps the scene tree consistent while objects are switched, moved and destroyed. A node is
 * active in the hierarchy when its own flag is set and its parent is active, and SetActive and
 * SetParent hand that rule to RefreshActive, which pushes the result down the subtree. The engine
 * hears of activation and deactivation only for nodes whose state really changed. Until an object
 * is adopted its flags are merely stored and the engine is not told.
 */
#include "engine/core/GameObject.h"

#include <algorithm>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"

namespace sky {

GameObject::GameObject(Engine& engine, std::string n) : name(std::move(n)), engine_(engine), transform_(*this) {}

GameObject::~GameObject() {
    // Children first, then our own components, so nothing outlives what it hangs from.
    children_.clear();
    components_.clear();
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    // A root counts as standing under an active parent.
    if (adopted_) RefreshActive(parent_ ? parent_->activeInHierarchy_ : true);
}

void GameObject::RefreshActive(bool parentActive) {
    bool now = parentActive && activeSelf_;
    // An unchanged node cannot change its descendants, so the walk stops here. SetActive(true)
    // under an inactive parent gives false && true = false and notifies nobody.
    if (now == activeInHierarchy_) {
        return;
    }
    activeInHierarchy_ = now;
    engine_.TouchHierarchy();
    if (now) {
        engine_.OnActivated(*this);
        // Indexing copes with a callback that appends a child and makes the vector reallocate.
        for (size_t i = 0; i < children_.size(); ++i) children_[i]->RefreshActive(true);
    } else {
        // Children are switched off before their parent, the reverse of activation.
        for (size_t i = 0; i < children_.size(); ++i) children_[i]->RefreshActive(false);
        engine_.OnDeactivated(*this);
    }
}

void GameObject::DontDestroyOnLoad() {
    if (parent_) SetParent(nullptr, true);
    persistent_ = true;
}

GameObject* GameObject::Find(std::string_view childName) const {
    for (auto& c : children_)
        if (c->name == childName) return c.get();
    return nullptr;
}

GameObject* GameObject::FindPath(std::string_view path) const {
    const GameObject* cur = this;
    while (!path.empty() && cur) {
        size_t slash = path.find('/');
        // Without a slash, substr takes the whole rest, the last part. "a/b" looks up "a", then
        // "b"; an empty path returns this object.
        std::string_view part = path.substr(0, slash);
        cur = cur->Find(part);
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return const_cast<GameObject*>(cur);
}

std::string GameObject::Path() const { return parent_ ? parent_->Path() + "/" + name : name; }

int GameObject::SiblingIndex() const {
    if (!parent_) return 0;
    for (size_t i = 0; i < parent_->children_.size(); ++i)
        if (parent_->children_[i].get() == this) return static_cast<int>(i);
    return 0;
}

void GameObject::SetParent(GameObject* newParent, bool worldPositionStays) {
    if (newParent == parent_) return;
    for (GameObject* p = newParent; p; p = p->parent_)
        if (p == this) return;  // would make a cycle
    // Read before the move, since the world pose depends on the parent.
    glm::vec3 pos = transform_.position();
    glm::quat rot = transform_.rotation();
    glm::vec3 scale = transform_.lossyScale();

    std::unique_ptr<GameObject> self;
    auto& from = parent_ ? parent_->children_ : engine_.roots_;
    for (auto it = from.begin(); it != from.end(); ++it)
        if (it->get() == this) {
            // Holding ownership here keeps the object alive while its old slot is erased.
            self = std::move(*it);
            from.erase(it);
            break;
        }
    if (!self) return;  // not owned by the live tree (detached template): nothing to move
    engine_.TouchHierarchy();
    parent_ = newParent;
    auto& to = newParent ? newParent->children_ : engine_.roots_;
    to.push_back(std::move(self));
    if (worldPositionStays) {
        transform_.SetPosition(pos);
        transform_.SetRotation(rot);
        // The parent's scale is divided out: world scale 2 under a parent of scale 4 becomes local
        // 0.5. An axis where the parent is 0 keeps the world value, avoiding a division by zero.
        glm::vec3 ps = newParent ? newParent->transform_.lossyScale() : glm::vec3(1.0f);
        transform_.localScale = glm::vec3(ps.x != 0 ? scale.x / ps.x : scale.x, ps.y != 0 ? scale.y / ps.y : scale.y,
                                          ps.z != 0 ? scale.z / ps.z : scale.z);
    }
    // Persistence belongs to roots, so gaining a parent ends it.
    if (newParent) persistent_ = false;
    if (adopted_) RefreshActive(newParent ? newParent->activeInHierarchy_ : true);
}

Component* GameObject::AddComponent(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    // Set before the engine is notified, so that code run from there can already reach the owner.
    raw->owner_ = this;
    components_.push_back(std::move(c));
    if (adopted_) engine_.OnComponentAdded(*raw);
    return raw;
}

}  // namespace sky
