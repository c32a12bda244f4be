#include "engine/tween/TweenManager.h"

namespace sky {
TweenManager::TweenManager(Engine& engine) : engine_(engine) {}
TweenManager::~TweenManager() = default;
void TweenManager::Update(float) {}
}  // namespace sky
