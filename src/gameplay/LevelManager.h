#pragma once
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Registry.h"
#include "engine/time/Task.h"

namespace sky {

class SkyMaterial;
class Light;
struct LevelItem;

// Turns the menus' choice into a playable level when the driving scene opens: the selected
// level's scenery, the selected bus on the level's start marker, the sky and sunlight (every third
// level rains, with lightning), then the free respawn button and the main driving camera.
class LevelManager : public Component {
public:
    static inline Ref<LevelManager> Instance;

    Ref<GameObject> MainCamera;
    Ref<GameObject> RespawnButton;
    std::vector<Ref<GameObject>> Levels;
    std::vector<Ref<GameObject>> LevelStartPositions;
    std::vector<Ref<GameObject>> Buses;
    Ref<SkyMaterial> Sky1;
    Ref<SkyMaterial> Sky2;
    Ref<SkyMaterial> Sky3;
    Ref<Light> DirectionalLight;
    int SelectedLevel = 0;
    int SelectedBus = 0;

    static constexpr int kLevelCount = 20;

    static void Reflect(TypeBuilder<LevelManager>& t);

    void Awake() override;

    // The level being played: the menus' selection, or (scene opened directly) the catalogue entry
    // of the level the set-up placed. Empty without a game manager or a catalogue entry.
    static std::shared_ptr<LevelItem> CurrentLevelItem();
    // The placed level's root object, or nullptr before the set-up ran.
    GameObject* CurrentLevelRoot() const;

    void SetLevel();
    void SetBus();
    void SetSky(int i);
    Task RainEffect();
};

}  // namespace sky
