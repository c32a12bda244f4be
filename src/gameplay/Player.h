#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Registry.h"

namespace sky {

class VehicleController;
class RigidBody;

// The game's side of a bus: makes the active bus reachable, puts its gearbox into the game's
// mode, routes its sounds through the game's sound setting, reacts to the level's trigger volumes
// (finish, hazards, respawn markers) and puts the bus back on its last respawn marker on request.
class Player : public Component {
public:
    static inline Ref<Player> Instance;

    Ref<GameObject> Headlights;
    Ref<GameObject> Rain;
    Ref<GameObject> FpsCamera;
    Ref<GameObject> RespawnPoint;
    Ref<GameObject> engineSoundAudioSource;
    int totalChildsOfEngineSound = 0;

    // Tags and child names of the level content.
    static constexpr const char* kFinishTag = "LevelComplete";
    static constexpr const char* kHazardTag = "GameOver";
    static constexpr const char* kRespawnTag = "RespawnPoint";
    static constexpr const char* kFinishCamera = "EndPointCamera";
    static constexpr const char* kAudioChild = "All Audio Sources";
    // How far above its marker a respawned bus is dropped.
    static constexpr float kRespawnHeight = 4.0f;

    static void Reflect(TypeBuilder<Player>& t);

    void Awake() override;
    void Start() override;
    void OnTriggerEnter(Collider& other) override;

    void SetEngineSoundVolume();
    void Respawn();

    VehicleController* controller() const;
    RigidBody* body() const;
};

}  // namespace sky
