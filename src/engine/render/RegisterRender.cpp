/*
 * Adds the render component types to the global registry, each under a text name.
 */
#include "engine/core/Registry.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleEmitter.h"
#include "engine/render/RainEmitter.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/SkidMarks.h"
#include "engine/render/SkyMaterial.h"

namespace sky {

// Registers this folder's components with the scene loader.
void RegisterRenderComponents() {
    // The names are plain strings separate from the class names, so renaming a class leaves its
    // registered name alone, and changing a string changes the name it is looked up by.
    auto& r = ComponentRegistry::Global();
    r.Add<Camera>("Camera");
    r.Add<Light>("Light");
    r.Add<MeshRenderer>("MeshRenderer");
    r.Add<SkyMaterial>("SkyMaterial");
    r.Add<RenderSettings>("RenderSettings");
    r.Add<RainEmitter>("RainEmitter");
    r.Add<ParticleEmitter>("ParticleEmitter");
    r.Add<SkidMarks>("SkidMarks");
}

}  // namespace sky
