#include "engine/ui/UiSystem.h"

namespace sky {
UiSystem::UiSystem(Engine& engine) : engine_(engine) {}
UiSystem::~UiSystem() = default;
void UiSystem::ProcessPointer() {}
void UiSystem::Update2DTriggers() {}
}  // namespace sky
