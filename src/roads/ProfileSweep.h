#pragma once
#include <vector>

#include <glm/glm.hpp>

#include "roads/MeshAppender.h"

namespace sky {

// A cross-section carried along a road: each station gives a base point and the two directions
// the profile is drawn in (across: the profile's x, up: its y). Used for barriers, kerbs, tunnel
// walls and arch ribs.
struct SweepStation {
    glm::vec3 base{0.0f};
    glm::vec3 across{1.0f, 0.0f, 0.0f};
    glm::vec3 up{0.0f, 1.0f, 0.0f};
    float distance = 0.0f;  // along the road, for uv
};

// Sweeps `profile` (points in order; an open polyline, or a closed outline with `closed`) along the
// stations with flat-shaded faces. Faces look to the left of the profile's direction of travel
// (in across/up terms): trace an outline clockwise (inner bottom, up, over the top, down the
// outside) and its faces look out. `caps` closes the two ends of a closed outline.
// The stations that matter: those where leaving one out would move the swept shape by more than
// `tolerance` metres (within `reach` metres of the base), and at least one every `maxGap` metres.
// On straight level road a barrier needs a station every few metres, not one a metre.
std::vector<SweepStation> ThinStations(const std::vector<SweepStation>& stations, float reach,
                                       float tolerance = 0.003f, float maxGap = 8.0f);

void SweepProfile(MeshAppender& out, const std::vector<SweepStation>& stations, const std::vector<glm::vec2>& profile,
                  bool closed, bool caps, glm::u8vec4 colour, float uvMetres);

}  // namespace sky
