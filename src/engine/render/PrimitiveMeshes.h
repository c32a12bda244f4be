#pragma once
#include <string>

#include "engine/render/MeshData.h"

namespace sky {

// The built-in primitives (see MeshRenderer.h for their shapes), built once and uploaded by the
// renderer.

enum class PrimitiveMesh { Box, Cylinder, Wedge, Plane, Sphere, Count };

MeshData BuildPrimitive(PrimitiveMesh kind);
// "box" -> Box ...; unknown names fall back to Box so a bad value still shows something.
PrimitiveMesh PrimitiveFromName(const std::string& name);

}  // namespace sky
