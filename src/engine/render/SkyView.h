#pragma once
#include <glm/glm.hpp>

namespace sky {

// What the sky pass needs of the frame's view.
struct SkyView {
    glm::vec3 rayCentre{0.0f, 0.0f, 1.0f};  // view ray through the screen centre
    glm::vec3 rayRight{1.0f, 0.0f, 0.0f};   // its change per NDC unit of x
    glm::vec3 rayUp{0.0f, 1.0f, 0.0f};      // and of y
    glm::vec3 sunDir{0.0f, -1.0f, 0.0f};    // the way the sunlight travels
    float sunIntensity = 1.0f;
    float time = 0.0f;
    // Rays falling more steeply than this (drop per unit of horizontal distance) surely meet an
    // opaque ground before the far plane; negative when no such ground is known.
    float groundSlope = -1.0f;
    bool lowDetail = false;  // quality 0: the storm's clouds without their finest octave
};

}  // namespace sky
