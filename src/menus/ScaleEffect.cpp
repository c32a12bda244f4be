/*
 * Eases X and Y scale each frame: from 0 towards 1 they pass 0.1, 0.19 and 0.271.
 */
#include "menus/ScaleEffect.h"

#include "engine/core/GameObject.h"

namespace sky {

void ScaleEffect::Reflect(TypeBuilder<ScaleEffect>& t) { t.Field("LerpValue", &ScaleEffect::LerpValue); }

void ScaleEffect::Update() {
    glm::vec3& scale = transform().localScale;
    scale.x += (LerpValue - scale.x) * 0.1f;
    scale.y += (LerpValue - scale.y) * 0.1f;
    scale.z = 0.0f;
}

}  // namespace sky
