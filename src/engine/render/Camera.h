#pragma once
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Registry.h"

namespace sky {

// A view into the scene. The renderer looks through Camera::Main(); the game switches views by
// activating and deactivating camera objects, so the choice is made fresh every frame.
class Camera : public Component {
public:
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    float depth = 0.0f;         // the highest depth among the active cameras wins
    // How often the world seen through it is drawn anew; 0: every frame. A slow backdrop needs
    // only a few redraws a second, and the frames between reuse the last one.
    float redrawsPerSecond = 0.0f;

    static void Reflect(TypeBuilder<Camera>& t);

    // The active, enabled camera with the highest depth; among equals, the one enabled last.
    // Null when no camera is live (the renderer then uses a neutral view).
    static Camera* Main();

    // Perspective projection for a viewport of this aspect (width / height), left-handed, depth 0..1
    // mapped to GL's -1..1 clip range.
    glm::mat4 Projection(float aspect) const;
    // World to view: the camera looks down its +Z.
    glm::mat4 View() const;

    void OnEnable() override;
    uint64_t enableStamp() const { return enableStamp_; }

private:
    uint64_t enableStamp_ = 0;
};

}  // namespace sky
