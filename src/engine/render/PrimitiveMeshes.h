#pragma once
#include <string>

#include "engine/render/MeshData.h"

namespace sky {

// The built-in primitives (see MeshRenderer.h for their shapes), built once and uploaded by the
// renderer.

enum class PrimitiveMesh { Box, Cylinder, Wedge, Plane, Sphere, Count };

MeshData BuildPrimitive(PrimitiveMesh kind);
// Turns every triangle whose corners' normals say it faces the other way around, so that each
// winds as the renderer's back-face culling expects (cross(b - a, c - a) against the normals).
void OrientTriangles(MeshData& m);
// "box" -> Box ...; unknown names fall back to Box so a bad value still shows something.
PrimitiveMesh PrimitiveFromName(const std::string& name);

}  // namespace sky
