#include "gameplay/LevelBuilder.h"

#include <utility>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/scene/SceneLoader.h"

namespace sky {

void LevelBuilder::Reflect(TypeBuilder<LevelBuilder>& t) { t.Field("track", &LevelBuilder::track); }

void LevelBuilder::Awake() {
    if (built_ || track.empty()) return;
    built_ = true;
    Engine& engine = gameObject().engine();
    SceneLoader loader(engine);
    // The level file is a prefab: loading it as the one object of a scene lets the loader check
    // and resolve it exactly as it would inside the scene file, messages naming the level file.
    const nlohmann::json doc = {{"objects", nlohmann::json::array({{{"prefab", track}}})}};
    std::string error;
    auto roots = loader.LoadSceneText(doc.dump(), engine.ScenePath(engine.activeSceneName()).string(), &error);
    if (!roots || roots->empty()) {
        engine.ReportLoadError(error.empty() ? track + ": the level file holds no level" : error);
        return;
    }
    // The file's root stands for this object: its components and children become this object's,
    // so the level's parts are found where the rest of the game looks for them ("Finish",
    // "Respawns", the path on the level's root).
    engine.AdoptInto(std::move(roots->front()), gameObject());
}

}  // namespace sky
