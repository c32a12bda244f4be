#pragma once
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Registry.h"

namespace sky {

// The line a level's autopilot drives: points in world space, each with the speed (m/s) to hold
// from there on. The level generator writes it on every level root; the autopilot reads it.
class AutopilotPath : public Component {
public:
    struct Point {
        glm::vec3 position{0.0f};
        float speed = 0.0f;
    };
    std::vector<Point> points;

    static void Reflect(TypeBuilder<AutopilotPath>& t);

    // Index of the point nearest to a world position (-1 for an empty path).
    int NearestPoint(const glm::vec3& world) const;
};

}  // namespace sky
