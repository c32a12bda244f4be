#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Transform.h"

namespace sky {

class Component;
class Engine;

// A node of the scene tree: a name, a tag, an active flag, a transform, components and children.
class GameObject : public Trackable {
public:
    GameObject(Engine& engine, std::string name);
    ~GameObject() override;

    std::string name;
    std::string tag;

    Engine& engine() const { return engine_; }
    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    // Survives scene loads (only meaningful on a root object; a child moves to the root first).
    void DontDestroyOnLoad();
    bool persistent() const { return persistent_; }
    // True from Destroy() on, although the object lives until the end of the frame.
    bool destroying() const { return destroying_; }

    GameObject* parent() const { return parent_; }
    const std::vector<std::unique_ptr<GameObject>>& children() const { return children_; }
    int childCount() const { return static_cast<int>(children_.size()); }
    GameObject* child(int i) const { return children_.at(static_cast<size_t>(i)).get(); }
    GameObject* Find(std::string_view childName) const;   // a direct child
    GameObject* FindPath(std::string_view path) const;    // "a/b/c" below this object
    std::string Path() const;                             // "root/child/..." from the scene root
    int SiblingIndex() const;

    // Moves the object under another parent (nullptr: to the scene root), keeping its world pose.
    void SetParent(GameObject* newParent, bool worldPositionStays = true);

    Component* AddComponent(std::unique_ptr<Component> c);
    template <class T, class... A>
    T* AddComponent(A&&... args) {
        return static_cast<T*>(AddComponent(std::make_unique<T>(std::forward<A>(args)...)));
    }
    template <class T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // For builders of detached trees (scene loader): no lifecycle calls happen here.
    void SetActiveSelfDetached(bool active) { activeSelf_ = active; }
    void AttachChildDetached(std::unique_ptr<GameObject> child) {
        child->parent_ = this;
        children_.push_back(std::move(child));
    }

private:
    friend class Engine;
    void RefreshActive(bool parentActive);

    Engine& engine_;
    Transform transform_;
    GameObject* parent_ = nullptr;
    std::vector<std::unique_ptr<GameObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;  // becomes true when the engine adopts the object
    bool persistent_ = false;
    bool destroying_ = false;
    bool adopted_ = false;            // part of the live world (not a detached template)
};

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (auto* t = GetComponent<T>()) return t;
    for (auto& ch : children_)
        if (auto* t = ch->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <class T>
void GameObject::GetComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return;
    for (auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    for (auto& ch : children_) ch->GetComponentsInChildren<T>(out, includeInactive);
}

}  // namespace sky
