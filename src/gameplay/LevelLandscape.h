#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Registry.h"

namespace sky {

// The land a level's track runs through: ground, water and scenery of one of the five landscapes
// ("hills", "mountains", "canyon", "harbour", "city"), laid around the level's driving line (the
// AutopilotPath on the same object, `roadWidth` metres wide), and the landscape's haze handed to
// the driving scene's skies. Built when the level is switched on; its meshes go with the level.
class LevelLandscape : public Component {
public:
    std::string kind = "hills";
    int seed = 1;
    float roadWidth = 10.0f;

    static constexpr const char* kMeshPrefix = "level/land/";

    static void Reflect(TypeBuilder<LevelLandscape>& t);

    void Awake() override;
    void OnDestroy() override;

private:
    bool built_ = false;
};

}  // namespace sky
