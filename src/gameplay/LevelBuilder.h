#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Registry.h"

namespace sky {

// Builds a level's track (road, pillars, decor, respawn markers, hazards, finish and the
// autopilot's path) under its object the first time the level is switched on, from the level
// file `track` names ("levels/level01"). The driving scene holds twenty levels and plays one, so
// only the one played is read, built and given to the physics. A level file that cannot be built
// stops the game with the loader's message, as a broken scene file does.
class LevelBuilder : public Component {
public:
    std::string track;

    static void Reflect(TypeBuilder<LevelBuilder>& t);

    void Awake() override;

    bool built() const { return built_; }

private:
    bool built_ = false;
};

}  // namespace sky
