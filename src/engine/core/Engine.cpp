/*
 * Runs the game world: it owns the object tree and the services, drives each frame in a fixed
 * order, and builds and replaces scenes. Trees enter through Attach, which lists their components,
 * and wake only when RefreshActive follows. Destroy just marks and queues objects; EndOfFrame
 * frees them, so a hook may destroy its own object. Removed components leave nulls in components_,
 * which the frame loops step over by index.
 */
#include "engine/core/Engine.h"

#include <algorithm>
#include <stdexcept>

#include "engine/audio/AudioMixer.h"
#include "engine/core/Component.h"
#include "engine/core/Registry.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/Application.h"
#include "engine/platform/JavaBridge.h"
#include "engine/platform/Log.h"
#include "engine/platform/MainThreadQueue.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/platform/Screen.h"
#include "engine/render/MeshLibrary.h"
#include "engine/render/Overlay.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextureLibrary.h"
#include "engine/scene/SceneLoader.h"
#include "engine/time/DeviceClock.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/Input.h"
#include "engine/ui/UiSystem.h"

namespace sky {
namespace {
Engine* g_current = nullptr;
}

Engine& Engine::Get() {
    if (!g_current) throw std::logic_error("no engine is running");
    return *g_current;
}

Engine* Engine::TryGet() { return g_current; }

Engine::Engine(EngineOptions options) : options_(std::move(options)) {
    // Engines can nest: the one current before is kept here and put back by the destructor, so
    // they must be destroyed in reverse order of creation.
    previous_ = g_current;
    g_current = this;
    RegisterEngineComponents();
    queue_ = std::make_unique<MainThreadQueue>();
    prefs_ = std::make_unique<PreferenceStore>();
    physics_ = std::make_unique<PhysicsWorld>(*this);
    tweens_ = std::make_unique<TweenManager>(*this);
    input_ = std::make_unique<Input>();
    ui_ = std::make_unique<UiSystem>(*this);
    audio_ = std::make_unique<AudioMixer>();
    meshes_ = std::make_unique<MeshLibrary>();
    textures_ = std::make_unique<TextureLibrary>();
    screen_ = std::make_unique<Screen>();
    application_ = std::make_unique<Application>();
    java_ = java::CreateDesktopBridge(*this);
    clock_ = CreateSystemClock();
}

Engine::~Engine() {
    // Tear the world down while every service still exists, then the services.
    for (auto& r : roots_)
        if (r && !r->destroying_) {
            // Marked before the first root goes, so an OnDestroy hook that calls Destroy on
            // another root does nothing.
            r->destroying_ = true;
        }
    // DestroyNow takes the root out of roots_, so the list shrinks on each turn. A root created by
    // a hook on the way is caught by the same loop.
    while (!roots_.empty()) {
        GameObject* last = roots_.back().get();
        DestroyNow(*last);
    }
    scheduler_.Clear();
    // The bridge may still hold an overlay (the share notice); let it go while the list exists.
    java_.reset();
    g_current = previous_;
}

void Engine::SetJavaBridge(std::unique_ptr<java::Bridge> b) { java_ = std::move(b); }
void Engine::SetClock(std::unique_ptr<DeviceClock> c) { clock_ = std::move(c); }

bool Engine::OverlayHoldsGame() const {
    for (Overlay* o : overlays_)
        if (o->HoldsGame()) return true;
    return false;
}
void Engine::SetPreferenceStore(std::unique_ptr<PreferenceStore> store) { prefs_ = std::move(store); }

// ---- frame loop -------------------------------------------------------------------------------

void Engine::Frame(double realDt) {
    // Hooks reach the engine through Get(), so this one is current for the whole frame and the
    // outer one returns at the end.
    Engine* outer = g_current;
    g_current = this;
    inFrame_ = true;
    time_.Advance(realDt);
    // Summed in double from the real step: float sums lose a step now and then at scale 0.5.
    double scaledStep = std::max(0.0, realDt) * static_cast<double>(time_.timeScale());
    queue_->Drain();
    // A save refused by another program's lock is tried again here, off the game's own path.
    prefs_->RetryFailedSave();
    input_->BeginFrame();
    ui_->ProcessPointer();

    // Starts run here and again before Update, so a component enabled by queued work, pointer
    // handling or a fixed step still has its Start before its first Update.
    RunPendingStarts();
    fixedAccumulator_ += scaledStep;
    // The small tolerance lets a sum that rounding left just short of a step still run it; the
    // accumulator then dips slightly below zero and the next frame makes it up. If the step were
    // 0.02, a scaled frame of 0.05 would run two steps and carry 0.01 over.
    while (fixedAccumulator_ + 1e-7 >= kFixedStep) {
        fixedAccumulator_ -= kFixedStep;
        // The size is read again on each turn, since a hook may append components and so move the
        // list's storage. A new one is reached by this loop but skipped, as it has not had its
        // Start.
        for (size_t i = 0; i < components_.size(); ++i) {
            Component* c = components_[i];
            if (c && c->started_ && c->enabledNotified_ && !c->owner_->destroying_) c->FixedUpdate();
        }
        physics_->Step(static_cast<float>(kFixedStep));
    }

    RunPendingStarts();
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i];
        if (c && c->started_ && c->enabledNotified_ && !c->owner_->destroying_) c->Update();
    }
    // Sequences resume after Update and tweens follow them, so LateUpdate sees what both have
    // changed in this frame.
    scheduler_.Run(time_);
    tweens_->Update(time_.deltaTime());
    ui_->Update2DTriggers();
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i];
        if (c && c->started_ && c->enabledNotified_ && !c->owner_->destroying_) c->LateUpdate();
    }
    audio_->Update();
    // Comes before rendering, so destroyed objects are no longer there to draw. A scene built here
    // gets its first Start and Update in the next frame.
    EndOfFrame();
    for (auto& hook : endOfFrameHooks_) hook();
    if (application_->quitRequested()) quitRequested_ = true;
    if (renderer_) renderer_->Render(*this);
    input_->EndFrame();
    inFrame_ = false;
    g_current = outer;
}

// Unlike the frame loops, this does not ask for started_: an enabled component still waiting for
// its Start is told too.
void Engine::NotifyApplicationPause(bool paused) {
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i];
        if (c && c->enabledNotified_ && !c->owner_->destroying_) c->OnApplicationPause(paused);
    }
}

// The queue is swapped out before it is walked, because a Start may enable other components and
// queue them. The outer loop then starts those as well, within the same call.
void Engine::RunPendingStarts() {
    while (!pendingStart_.empty()) {
        std::vector<Component*> batch;
        batch.swap(pendingStart_);
        for (Component* c : batch) {
            if (!c) continue;
            c->startQueued_ = false;
            // A component disabled since it was queued is dropped without a Start. Its
            // startQueued_ is already cleared, so the next OnEnable queues it again.
            if (c->started_ || !c->enabledNotified_ || c->owner_->destroying_) continue;
            // Set before the call, so a component that switches itself off and on inside Start is
            // not queued a second time.
            c->started_ = true;
            c->Start();
        }
    }
}

// Does not look for duplicates: callers test started_ and startQueued_ first.
void Engine::QueueStart(Component& c) {
    c.startQueued_ = true;
    pendingStart_.push_back(&c);
}

void Engine::EndOfFrame() {
    // OnDestroy hooks may destroy further objects; the loop goes on until none are queued, so they
    // go in this frame too.
    while (!pendingDestroy_.empty()) {
        std::vector<Ref<GameObject>> batch;
        batch.swap(pendingDestroy_);
        for (auto& ref : batch)
            if (GameObject* o = ref.get()) DestroyNow(*o);
    }
    // Closes the gaps left by OnComponentRemoved, now that this frame's component loops are over.
    std::erase(components_, nullptr);
    if (!pendingScene_.empty()) {
        std::string name;
        // The name is taken out before the build, so a LoadScene call from a hook of the new scene
        // stays pending for the next frame instead of being wiped.
        name.swap(pendingScene_);
        BuildScene(name);
    }
}

// ---- objects ----------------------------------------------------------------------------------

GameObject* Engine::CreateObject(std::string name, GameObject* parent) {
    return Adopt(std::make_unique<GameObject>(*this, std::move(name)), parent);
}

namespace {
// Lists an object's own components before those of its children. Attach appends them in this
// order, which is therefore also their update order.
void MarkAdopted(Engine& e, GameObject& o, std::vector<Component*>& list) {
    (void)e;
    for (auto& c : o.components()) list.push_back(c.get());
    for (auto& ch : o.children()) MarkAdopted(e, *ch, list);
}
}  // namespace

// Links and lists the tree but wakes nothing: every object is left inactive in the hierarchy, so
// the caller must follow up with RefreshActive. The returned pointer stays good because only
// ownership moves, not the object.
GameObject* Engine::Attach(std::unique_ptr<GameObject> root, GameObject* parent) {
    TouchHierarchy();
    GameObject* raw = root.get();
    raw->parent_ = parent;
    if (parent)
        parent->children_.push_back(std::move(root));
    else
        roots_.push_back(std::move(root));
    // Register every component first, so that Awake code can find its siblings anywhere in the tree.
    std::vector<Component*> comps;
    MarkAdopted(*this, *raw, comps);
    std::function<void(GameObject&)> mark = [&](GameObject& o) {
        o.adopted_ = true;
        o.activeInHierarchy_ = false;
        for (auto& ch : o.children_) mark(*ch);
    };
    mark(*raw);
    for (Component* c : comps) {
        c->registered_ = true;
        if (c->typeName_.empty())
            if (const TypeInfo* info = ComponentRegistry::Global().Find(*c)) c->typeName_ = info->name;
        components_.push_back(c);
    }
    return raw;
}

GameObject* Engine::Adopt(std::unique_ptr<GameObject> root, GameObject* parent) {
    GameObject* raw = Attach(std::move(root), parent);
    // A root counts as standing under an active parent; a tree put under an inactive one is told
    // so and does not wake yet.
    raw->RefreshActive(parent ? parent->activeInHierarchy_ : true);
    return raw;
}

// Moves the contents of the tree into target; the emptied top object is freed on return, and its
// name and transform are not carried over. Children are attached before the components are added,
// so an Awake run by OnComponentAdded can already find them, and they are activated last.
void Engine::AdoptInto(std::unique_ptr<GameObject> tree, GameObject& target) {
    auto children = std::move(tree->children_);
    auto components = std::move(tree->components_);
    tree->children_.clear();
    tree->components_.clear();
    std::vector<GameObject*> attached;
    for (auto& child : children) attached.push_back(Attach(std::move(child), &target));
    for (auto& c : components) target.AddComponent(std::move(c));
    for (GameObject* child : attached)
        if (!child->destroying_) child->RefreshActive(target.activeInHierarchy_);
}

// A reader can keep this number beside anything it worked out from the tree and compare it later
// to see whether objects or components have come or gone.
void Engine::TouchHierarchy() { ++hierarchyRevision_; }

void Engine::OnComponentAdded(Component& c) {
    TouchHierarchy();
    c.registered_ = true;
    if (c.typeName_.empty())
        if (const TypeInfo* info = ComponentRegistry::Global().Find(c)) c.typeName_ = info->name;
    components_.push_back(&c);
    GameObject& o = *c.owner_;
    if (!o.activeInHierarchy_ || o.destroying_) return;
    if (!c.awoken_) {
        c.awoken_ = true;
        c.Awake();
    }
    // Awake may have switched off or destroyed its object, so all is tested anew. It may also have
    // called SetEnabled(true), which sends OnEnable itself because awoken_ is already set.
    if (c.enabled_ && !c.enabledNotified_ && o.activeInHierarchy_ && !o.destroying_) {
        c.enabledNotified_ = true;
        c.OnEnable();
        if (!c.started_ && !c.startQueued_) QueueStart(c);
    }
}

// Called from ~Component, when the derived part is already gone, so no hook can run here. The
// entry is nulled, not erased, because a frame loop may be walking the list by index.
void Engine::OnComponentRemoved(Component& c) {
    TouchHierarchy();
    auto it = std::find(components_.begin(), components_.end(), &c);
    if (it != components_.end()) *it = nullptr;
    for (auto& p : pendingStart_)
        if (p == &c) p = nullptr;
    scheduler_.StopOwner(&c);
}

void Engine::OnActivated(GameObject& obj) {
    // Index loop: an Awake may add components to its own object.
    for (size_t i = 0; i < obj.components_.size(); ++i) {
        // A hook of an earlier component may have switched the object off or destroyed it. The
        // remaining ones are then left as they are; the same test follows each Awake.
        if (obj.destroying_ || !obj.activeInHierarchy_) return;
        Component* c = obj.components_[i].get();
        if (!c->awoken_) {
            c->awoken_ = true;
            c->Awake();
        }
        if (obj.destroying_ || !obj.activeInHierarchy_) return;
        if (c->enabled_ && !c->enabledNotified_) {
            c->enabledNotified_ = true;
            c->OnEnable();
            if (!c->started_ && !c->startQueued_) QueueStart(*c);
        }
    }
}

void Engine::OnDeactivated(GameObject& obj) {
    for (auto& cp : obj.components_) {
        Component* c = cp.get();
        if (c->enabledNotified_) {
            c->enabledNotified_ = false;
            c->OnDisable();
        }
        // Ends the sequences of disabled components too: SetEnabled(false) does not stop them, but
        // deactivating the object does.
        scheduler_.StopOwner(c);
    }
}

// Marks the whole subtree at once, so the frame loops skip its components from here on, and leaves
// hooks and freeing to EndOfFrame. Null or an already marked object is ignored.
void Engine::Destroy(GameObject* obj) {
    if (!obj || obj->destroying_) return;
    TouchHierarchy();
    std::function<void(GameObject&)> mark = [&](GameObject& o) {
        o.destroying_ = true;
        for (auto& ch : o.children_) mark(*ch);
    };
    mark(*obj);
    pendingDestroy_.push_back(Ref<GameObject>(obj));
}

// Sends the hooks through the whole subtree, children before parents, while all of it still
// exists, and only then unlinks and frees it. OnDisable goes to components still enabled, and
// OnDestroy to those that had their Awake.
void Engine::DestroyNow(GameObject& obj) {
    TouchHierarchy();
    std::function<void(GameObject&)> finish = [&](GameObject& o) {
        o.destroying_ = true;
        for (auto& ch : o.children_) finish(*ch);
        for (auto& cp : o.components_) {
            Component* c = cp.get();
            if (c->destroyed_) continue;
            c->destroyed_ = true;
            scheduler_.StopOwner(c);
            if (c->enabledNotified_) {
                c->enabledNotified_ = false;
                c->OnDisable();
            }
            if (c->awoken_) c->OnDestroy();
        }
    };
    finish(obj);
    auto& list = obj.parent_ ? obj.parent_->children_ : roots_;
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->get() == &obj) {
            // The slot is erased before the object is deleted, so destructors that reach the list
            // do not meet a half-destroyed entry. The iterator is invalid after that, hence the
            // return.
            std::unique_ptr<GameObject> doomed = std::move(*it);
            list.erase(it);
            doomed.reset();
            return;
        }
}

// Copies in two passes: first all objects and components, noting each original with its copy in
// the map, then the fields. A field that refers to something inside the tree can thus be matched
// to its copy even when that comes later. No hook runs before Adopt, so Awake finds the fields
// filled.
GameObject* Engine::Instantiate(const GameObject& original, GameObject* parent) {
    CloneMap map;
    std::vector<std::pair<const Component*, Component*>> pairs;
    std::function<std::unique_ptr<GameObject>(const GameObject&)> clone = [&](const GameObject& src) {
        auto dst = std::make_unique<GameObject>(*this, src.name);
        dst->tag = src.tag;
        dst->activeSelf_ = src.activeSelf_;
        dst->transform_.localPosition = src.transform_.localPosition;
        dst->transform_.localRotation = src.transform_.localRotation;
        dst->transform_.localScale = src.transform_.localScale;
        map.objects[&src] = dst.get();
        for (auto& c : src.components_) {
            const TypeInfo* info = ComponentRegistry::Global().Find(*c);
            if (!info) {
                Log("Instantiate: a component of \"" + src.name + "\" is not registered and was not copied");
                continue;
            }
            auto copy = info->create();
            // Written directly, as no hook may run yet. awoken_ and started_ are not copied, so
            // the copy gets its own Awake and Start even when the original is long running.
            copy->enabled_ = c->enabled_;
            copy->typeName_ = info->name;
            copy->owner_ = dst.get();
            map.components[c.get()] = copy.get();
            pairs.push_back({c.get(), copy.get()});
            dst->components_.push_back(std::move(copy));
        }
        for (auto& ch : src.children_) {
            auto child = clone(*ch);
            child->parent_ = dst.get();
            dst->children_.push_back(std::move(child));
        }
        return dst;
    };
    auto root = clone(original);
    for (auto& [src, dst] : pairs) {
        const TypeInfo* info = ComponentRegistry::Global().Find(*src);
        for (auto& f : info->fields) f.copy(*dst, *src, map);
    }
    return Adopt(std::move(root), parent);
}

// For "Canvas/Panel/Title" the head is "Canvas" and the root of that name is asked for
// "Panel/Title". If it has none, the search goes on to the next root of the same name. Inactive
// roots are matched too.
GameObject* Engine::FindPath(std::string_view path) const {
    size_t slash = path.find('/');
    std::string_view head = path.substr(0, slash);
    for (auto& r : roots_) {
        if (!r->adopted_ || r->destroying_ || r->name != head) continue;
        if (slash == std::string_view::npos) return r.get();
        if (GameObject* found = r->FindPath(path.substr(slash + 1))) return found;
    }
    return nullptr;
}

// ---- scenes -----------------------------------------------------------------------------------

std::filesystem::path Engine::ScenePath(const std::string& name) const {
    return options_.assetsDir / "scenes" / (name + ".json");
}

namespace {
// The name becomes part of a file path. Without dots and slashes it cannot lead out of the scenes
// folder: "Level_2" passes, "../x" does not. The parameter is unsigned char because isalnum is
// undefined for negative values.
bool IsPlainName(const std::string& name) {
    return !name.empty() && name.size() < 100 &&
           std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isalnum(c) || c == '_' || c == '-'; });
}
}  // namespace

// Only a missing scene is refused here; one that is there but no plain file (a pipe, a folder)
// goes on to the loader, whose message says what it is.
void Engine::LoadScene(const std::string& name) {
    // With an error code exists() does not throw; a failed lookup counts as a missing scene.
    std::error_code ec;
    if (!IsPlainName(name) || !std::filesystem::exists(ScenePath(name), ec)) {
        lastLoadError_ = "cannot load scene \"" + name + "\": there is no such scene";
        Log(lastLoadError_);
        return;
    }
    // Only notes the wish; EndOfFrame builds the scene. A second call in the same frame replaces
    // the first.
    pendingScene_ = name;
}

void Engine::ReportLoadError(const std::string& error) {
    lastLoadError_ = error;
    Log(error);
}

// Builds at once and frees the old roots before returning, so the caller must not belong to the
// scene being replaced.
bool Engine::LoadSceneNow(const std::string& name) {
    std::error_code ec;
    if (!IsPlainName(name) || !std::filesystem::exists(ScenePath(name), ec)) {
        lastLoadError_ = "cannot load scene \"" + name + "\": there is no such scene";
        Log(lastLoadError_);
        return false;
    }
    return BuildScene(name);
}

bool Engine::BuildScene(const std::string& name) {
    Engine* outer = g_current;
    g_current = this;
    SceneLoader loader(*this);
    std::string error;
    auto built = loader.LoadScene(ScenePath(name), &error);
    // Nothing has been destroyed yet, so after a failed load the running scene simply carries on.
    if (!built) {
        lastLoadError_ = error;
        Log(error);
        g_current = outer;
        return false;
    }
    // Everything that does not survive scene loads goes first, with its sequences and tweens.
    for (auto& r : roots_)
        if (!r->persistent_) r->destroying_ = true;
    TouchHierarchy();
    // Collected first, because DestroyNow erases from roots_ and would break a loop over it.
    std::vector<GameObject*> doomed;
    for (auto& r : roots_)
        if (!r->persistent_) doomed.push_back(r.get());
    for (GameObject* o : doomed) DestroyNow(*o);
    std::erase(components_, nullptr);
    // Follows the OnDestroy hooks, so preferences they set are already in the store.
    prefs_->Checkpoint();
    activeScene_ = name;
    lastLoadError_.clear();
    // Every root of the scene exists before the first Awake runs, so a service that looks for
    // another one in its Awake finds the scene's own copy rather than making a bare one.
    std::vector<GameObject*> fresh;
    for (auto& root : *built) fresh.push_back(Attach(std::move(root)));
    // The Awake of one root may destroy another. Destroy only marks it, so the pointer still holds
    // and the mark can be tested.
    for (GameObject* r : fresh)
        if (!r->destroying_) r->RefreshActive(true);
    g_current = outer;
    return true;
}

}  // namespace sky
