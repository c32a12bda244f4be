/*
 * Registers GltfModel under the name scene files use for it.
 */
#include "engine/core/Registry.h"
#include "engine/scene/GltfModel.h"

namespace sky {

void RegisterSceneComponents() { ComponentRegistry::Global().Add<GltfModel>("GltfModel"); }

}  // namespace sky
