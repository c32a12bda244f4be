/*
 * Enters the gameplay component types in the global registry, each under a string equal to its
 * class name. Nothing is created here; the entries only let the scene loader find a type by its
 * name, so they must be in place before a scene that uses them is loaded.
 */
#include "engine/core/Registry.h"
#include "gameplay/Autopilot.h"
#include "gameplay/AutopilotPath.h"
#include "gameplay/CameraRotation.h"
#include "gameplay/ChaseCamera.h"
#include "gameplay/DrivingDisplay.h"
#include "gameplay/FailReason.h"
#include "gameplay/FirstPersonView.h"
#include "gameplay/FinishBurst.h"
#include "gameplay/Horn.h"
#include "gameplay/KeyHint.h"
#include "gameplay/LevelBuilder.h"
#include "gameplay/LevelLandscape.h"
#include "gameplay/LevelRoad.h"
#include "gameplay/LevelManager.h"
#include "gameplay/LevelScaling.h"
#include "gameplay/MovingObstacle.h"
#include "gameplay/PlayUI.h"
#include "gameplay/Player.h"
#include "gameplay/WindscreenRain.h"

namespace sky {

// Registers this layer's components with the scene loader.
void RegisterGameplayComponents() {
    // Held by reference: a plain auto would fill a local copy and leave the global registry
    // unchanged.
    auto& r = ComponentRegistry::Global();
    r.Add<LevelManager>("LevelManager");
    r.Add<Player>("Player");
    r.Add<PlayUI>("PlayUI");
    r.Add<Horn>("Horn");
    r.Add<CameraRotation>("CameraRotation");
    r.Add<LevelScaling>("LevelScaling");
    r.Add<MovingObstacle>("MovingObstacle");
    // Player looks for this one on the hazard volume it hits, to get the failure message.
    r.Add<FailReason>("FailReason");
    r.Add<AutopilotPath>("AutopilotPath");
    r.Add<LevelBuilder>("LevelBuilder");
    r.Add<LevelLandscape>("LevelLandscape");
    r.Add<LevelRoad>("LevelRoad");
    r.Add<Autopilot>("Autopilot");
    r.Add<ChaseCamera>("ChaseCamera");
    r.Add<DrivingDisplay>("DrivingDisplay");
    r.Add<KeyHint>("KeyHint");
    r.Add<FirstPersonView>("FirstPersonView");
    r.Add<WindscreenRain>("WindscreenRain");
    r.Add<FinishBurst>("FinishBurst");
}

}  // namespace sky
