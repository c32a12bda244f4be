/*
 * Ties the bus to the level around it. On waking it makes itself reachable through Instance and
 * sets the gearbox flags, and on starting it routes the engine sounds to the game's mixer group.
 * From then on OnTriggerEnter steers the outcome by the tag of the volume touched: it ends the
 * level through PlayUI, or records a marker that Respawn reads later. GameManager's IsGameEnded is
 * the shared flag that shuts this reaction off.
 */
#include "gameplay/Player.h"

#include <string>

#include "core/GameManager.h"
#include "core/SoundManager.h"
#include "engine/audio/Source.h"
#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/platform/Log.h"
#include "engine/render/Light.h"
#include "gameplay/FailReason.h"
#include "gameplay/FinishBurst.h"
#include "gameplay/PlayUI.h"
#include "vehicle/VehicleController.h"

namespace sky {

void Player::Reflect(TypeBuilder<Player>& t) {
    t.Field("Headlights", &Player::Headlights)
        .Field("Rain", &Player::Rain)
        .Field("FpsCamera", &Player::FpsCamera)
        .Field("RespawnPoint", &Player::RespawnPoint);
}

VehicleController* Player::controller() const { return gameObject().GetComponent<VehicleController>(); }
RigidBody* Player::body() const { return gameObject().GetComponent<RigidBody>(); }

void Player::Awake() {
    Instance = this;
    // The buses sit under the level manager in the scene; driving them there would drag the
    // manager's transform into every pose.
    gameObject().SetParent(nullptr, true);
    if (VehicleController* vc = controller()) {
        vc->neutralGear = true;
        vc->semiAutomaticGear = true;
    }
    // Scene files keep the key "type" for the component's name, so the headlight lamps cannot say
    // there that they are spots; every light under Headlights is one.
    if (GameObject* lights = Headlights.get()) {
        std::vector<Light*> lamps;
        lights->GetComponentsInChildren<Light>(lamps, true);
        for (Light* l : lamps) l->type = Light::Type::Spot;
    }
}

void Player::Start() { SetEngineSoundVolume(); }

// Only direct children of the audio object are routed; one without a Source counts towards the
// total but is skipped. Without the audio object the total is 0 and nothing is routed; without a
// SoundManager the sources are given a null group.
void Player::SetEngineSoundVolume() {
    GameObject* audio = gameObject().Find(kAudioChild);
    engineSoundAudioSource = audio;
    totalChildsOfEngineSound = audio ? audio->childCount() : 0;
    Log(std::to_string(totalChildsOfEngineSound));
    if (!audio) return;
    SoundManager* sm = SoundManager::Instance();
    MixerGroup* group = sm ? sm->GameSound.get() : nullptr;
    for (int i = 0; i < audio->childCount(); ++i)
        if (Source* s = audio->child(i)->GetComponent<Source>()) s->SetOutputGroup(group);
}

void Player::OnTriggerEnter(Collider& other) {
    GameManager* gm = GameManager::Instance();
    // One outcome per run: without this, a bus that has failed and still touches the finish volume
    // would complete the level too.
    if (gm && gm->IsGameEnded) return;
    GameObject& volume = other.gameObject();
    PlayUI* ui = PlayUI::Instance.get();
    if (volume.tag == kFinishTag) {
        if (ui && ui->MainCamera) ui->MainCamera->SetActive(false);
        if (FpsCamera) FpsCamera->SetActive(false);
        if (GameObject* cam = volume.Find(kFinishCamera)) cam->SetActive(true);
        if (ui) ui->LevelComplete();
        if (FinishBurst* burst = gameObject().GetComponent<FinishBurst>()) burst->Play();
        if (gm) gm->IsGameEnded = true;
    } else if (volume.tag == kHazardTag) {
        // A kinematic body no longer answers to forces, so the bus stays where it failed until
        // Respawn turns this off again.
        if (RigidBody* rb = body()) rb->SetKinematic(true);
        if (ui) {
            const FailReason* reason = volume.GetComponent<FailReason>();
            // Set before the panel is raised. A volume without a FailReason passes an empty
            // string, which restores the scene's wording, so the message of an earlier failure
            // does not linger.
            ui->ShowFailReason(reason ? reason->message : std::string());
            ui->LevelFail();
        }
        if (gm) gm->IsGameEnded = true;
    } else if (volume.tag == kRespawnTag) {
        // With its box off a marker cannot fire twice: after passing markers 1 and 2, driving back
        // over 1 leaves 2 as the respawn point.
        if (auto* box = volume.GetComponent<BoxCollider>()) box->SetEnabled(false);
        RespawnPoint = &volume;
        Log("RespawnPoint");
    }
}

// Without a marker the bus stays where it is and is only stopped and released. With one at height
// 2 it is placed at 6 and falls from there, turned as the marker is. IsGameEnded is left alone,
// and while it is set OnTriggerEnter ignores every volume.
void Player::Respawn() {
    if (VehicleController* vc = controller()) vc->SetSpeed(0.0f);
    GameObject* marker = RespawnPoint.get();
    if (marker) {
        glm::vec3 pos = marker->transform().position() + glm::vec3(0.0f, kRespawnHeight, 0.0f);
        glm::quat rot = marker->transform().rotation();
        if (RigidBody* rb = body())
            rb->Teleport(pos, rot);
        else {
            transform().SetPosition(pos);
            transform().SetRotation(rot);
        }
    }
    // Released last, so physics takes over only once the bus is in its new place.
    if (RigidBody* rb = body()) rb->SetKinematic(false);
}

}  // namespace sky
