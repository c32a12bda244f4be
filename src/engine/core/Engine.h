#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/time/Scheduler.h"
#include "engine/time/Time.h"

namespace sky {

class Component;
class PreferenceStore;
class MainThreadQueue;
class PhysicsWorld;
class TweenManager;
class Input;
class UiSystem;
class AudioMixer;
class Renderer;
class Screen;
class Application;
class DeviceClock;
class Overlay;
class MeshLibrary;
class TextureLibrary;
namespace java {
class Bridge;
}

struct EngineOptions {
    std::filesystem::path assetsDir;   // assets/ (scenes, prefabs, levels, data)
    std::filesystem::path dataDir;     // where the preference store lives; empty: in-memory store
    bool headless = true;
};

// The game engine: owns the scene tree, the clocks, the services and runs the frame loop in the
// documented order. One engine is current at a time (Engine::Get()), as the game's singletons need.
class Engine {
public:
    explicit Engine(EngineOptions options);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& Get();
    static Engine* TryGet();

    const EngineOptions& options() const { return options_; }

    // ---- frame loop -------------------------------------------------------------------------
    static constexpr double kFixedStep = 1.0 / 50.0;
    // One frame: queue, input, fixed steps, Update, sequences, tweens, LateUpdate, end of frame, render.
    void Frame(double realDt);
    bool quitRequested() const { return quitRequested_; }
    void RequestQuit() { quitRequested_ = true; }
    int exitCode() const { return exitCode_; }
    void SetExitCode(int c) { exitCode_ = c; }
    // Hooks run at the end of each frame before rendering (scripted sessions, tests).
    void AddEndOfFrameHook(std::function<void()> hook) { endOfFrameHooks_.push_back(std::move(hook)); }
    // The application went to the background (true) or came back (false).
    void NotifyApplicationPause(bool paused);

    // ---- objects ----------------------------------------------------------------------------
    // Creates a live object (active, at the scene root unless a parent is given).
    GameObject* CreateObject(std::string name, GameObject* parent = nullptr);
    // Takes ownership of a detached tree built elsewhere (scene loader, Instantiate) and brings
    // it to life: Awake/OnEnable now, Start before its first Update.
    GameObject* Adopt(std::unique_ptr<GameObject> root, GameObject* parent = nullptr);
    // Merges a detached tree into a live object: the tree root's components and children become
    // `target`'s (a level's track built when the level is switched on). Every component of the
    // tree is registered before the first Awake runs, as in Adopt; the tree's root is discarded.
    void AdoptInto(std::unique_ptr<GameObject> tree, GameObject& target);
    // Clones a subtree (components and fields included, references inside it remapped).
    GameObject* Instantiate(const GameObject& original, GameObject* parent = nullptr);
    // Destroyed at the end of the frame; reads as destroying() at once.
    void Destroy(GameObject* obj);
    const std::vector<std::unique_ptr<GameObject>>& roots() const { return roots_; }
    // Finds an object by path "root/child/...", persistent objects included.
    GameObject* FindPath(std::string_view path) const;
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const {
        for (auto& r : roots_)
            if (r->adopted_ && !r->destroying())
                if (auto* t = r->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        for (auto& r : roots_)
            if (r->adopted_ && !r->destroying()) r->GetComponentsInChildren<T>(out, includeInactive);
        return out;
    }

    // What FindObjectsOfType finds among the active objects, kept from one call to the next until
    // the tree changes (an object or component added, removed, moved, activated or deactivated, a
    // scene loaded): for the lists asked for every frame, such as the canvases and the cameras.
    template <class T>
    std::vector<T*> CachedObjectsOfType() const {
        TypeCache& slot = typeCaches_[std::type_index(typeid(T))];
        if (slot.revision != hierarchyRevision_) {
            slot.items.clear();
            for (T* t : FindObjectsOfType<T>()) slot.items.push_back(t);
            slot.revision = hierarchyRevision_;
        }
        std::vector<T*> out;
        out.reserve(slot.items.size());
        for (Component* c : slot.items) out.push_back(static_cast<T*>(c));
        return out;
    }
    // Changes whenever the tree of live objects does.
    uint64_t hierarchyRevision() const { return hierarchyRevision_; }

    // ---- scenes -----------------------------------------------------------------------------
    // Requests a load by name; it happens at the end of the frame. An unknown name is logged and
    // the current scene keeps running.
    void LoadScene(const std::string& name);
    // Loads at once (start-up, tests). Returns false, with the reason logged, when it fails.
    bool LoadSceneNow(const std::string& name);
    const std::string& activeSceneName() const { return activeScene_; }
    const std::string& lastLoadError() const { return lastLoadError_; }
    // A part of the open scene that is loaded later (a level's track) could not be built: kept
    // as the load error, which stops the game as a scene that cannot be built does.
    void ReportLoadError(const std::string& error);
    std::filesystem::path ScenePath(const std::string& name) const;

    // ---- services ---------------------------------------------------------------------------
    Time& time() { return time_; }
    Scheduler& scheduler() { return scheduler_; }
    MainThreadQueue& mainQueue() { return *queue_; }
    PreferenceStore& prefs() { return *prefs_; }
    PhysicsWorld& physics() { return *physics_; }
    TweenManager& tweens() { return *tweens_; }
    Input& input() { return *input_; }
    UiSystem& ui() { return *ui_; }
    AudioMixer& audio() { return *audio_; }
    Screen& screen() { return *screen_; }
    Application& application() { return *application_; }
    java::Bridge& javaBridge() { return *java_; }
    DeviceClock& clock() { return *clock_; }
    // Meshes and textures made while the game runs (see MeshLibrary.h), kept for the engine's life.
    MeshLibrary& meshes() { return *meshes_; }
    TextureLibrary& textures() { return *textures_; }
    Renderer* renderer() { return renderer_; }
    void SetRenderer(Renderer* r) { renderer_ = r; }
    void SetJavaBridge(std::unique_ptr<java::Bridge> b);
    void SetPreferenceStore(std::unique_ptr<PreferenceStore> store);
    // Overlays drawn above everything, topmost last; they see the pointer before the game's UI.
    void AddOverlay(Overlay* o) { overlays_.push_back(o); }
    void RemoveOverlay(Overlay* o) { std::erase(overlays_, o); }
    const std::vector<Overlay*>& overlays() const { return overlays_; }
    // Whether a shown overlay holds the game (see Overlay::HoldsGame).
    bool OverlayHoldsGame() const;
    void SetClock(std::unique_ptr<DeviceClock> c);

    // Internal bookkeeping used by GameObject and Component.
    void OnComponentAdded(Component& c);
    void OnComponentRemoved(Component& c);
    void OnActivated(GameObject& obj);
    void OnDeactivated(GameObject& obj);
    void QueueStart(Component& c);

private:
    friend class GameObject;
    GameObject* Attach(std::unique_ptr<GameObject> root, GameObject* parent = nullptr);
    void AwakeTree(GameObject& obj);
    void RunPendingStarts();
    void EndOfFrame();
    void DestroyNow(GameObject& obj);
    bool BuildScene(const std::string& name);
    void TouchHierarchy();  // the tree of live objects changed: cached lookups are stale

    EngineOptions options_;
    Engine* previous_ = nullptr;
    Time time_;
    Scheduler scheduler_;
    std::unique_ptr<MainThreadQueue> queue_;
    std::unique_ptr<PreferenceStore> prefs_;
    std::unique_ptr<PhysicsWorld> physics_;
    std::unique_ptr<TweenManager> tweens_;
    std::unique_ptr<Input> input_;
    std::unique_ptr<UiSystem> ui_;
    std::unique_ptr<AudioMixer> audio_;
    std::unique_ptr<Screen> screen_;
    std::unique_ptr<Application> application_;
    std::unique_ptr<java::Bridge> java_;
    std::unique_ptr<DeviceClock> clock_;
    std::unique_ptr<MeshLibrary> meshes_;
    std::unique_ptr<TextureLibrary> textures_;
    Renderer* renderer_ = nullptr;
    std::vector<Overlay*> overlays_;

    std::vector<std::unique_ptr<GameObject>> roots_;
    std::vector<Component*> components_;   // every live component, in creation order
    std::vector<Component*> pendingStart_;
    std::vector<Ref<GameObject>> pendingDestroy_;
    std::vector<std::function<void()>> endOfFrameHooks_;
    std::string activeScene_;
    std::string pendingScene_;
    std::string lastLoadError_;
    double fixedAccumulator_ = 0.0;
    bool quitRequested_ = false;
    int exitCode_ = 0;
    bool inFrame_ = false;
    struct TypeCache {
        uint64_t revision = 0;
        std::vector<Component*> items;
    };
    uint64_t hierarchyRevision_ = 1;
    mutable std::unordered_map<std::type_index, TypeCache> typeCaches_;
};

}  // namespace sky
