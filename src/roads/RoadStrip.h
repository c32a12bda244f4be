#pragma once
#include <vector>

#include "roads/Spline.h"

namespace sky {

// What stands at a road's edge.
enum class Barrier { None, GuardRail, ConcreteWall, LowKerb };
// What holds the road up (down to the ground, where the ground is lower than the road).
enum class Supports { None, Pillars, Arches, Cables };
// What the wheels run on: asphalt with lines and kerbs, a bare steel beam, or nothing (a jump's gap).
enum class Deck { Asphalt, Beam, Open };

// A stretch of a road with one look: from/to are metres along the road's path; the width changes
// evenly from widthFrom to widthTo.
struct RoadSection {
    float from = 0.0f, to = 0.0f;
    float widthFrom = 10.0f, widthTo = 10.0f;
    Deck deck = Deck::Asphalt;
    Barrier left = Barrier::None, right = Barrier::None;
    Supports supports = Supports::Pillars;
    bool markings = true;  // centre dashes, edge lines and kerb stripes
    bool tunnel = false;   // walls and a roof over it
};

// A road: its centre line and its sections end to end along it. Road meshes and collision meshes
// are built from this alone, so a road laid from pieces and one drawn as a free spline (the track
// editor) come out the same.
struct RoadStrip {
    Spline path;
    std::vector<RoadSection> sections;

    // The section at a distance along the path (the later one on a boundary); null when none.
    const RoadSection* SectionAt(float distance) const;
    float WidthAt(float distance) const;
    // Whether there is road to stand on there (a section whose deck is not open).
    bool HasDeckAt(float distance) const;
    // The centre line every `step` metres (and at its end) with the half width there: what the
    // ground needs to keep clear of the road (TerrainRoadQuery). Gaps are included: the ground
    // stays clear under a jump too.
    void Centreline(float step, std::vector<glm::vec3>& points, std::vector<float>& halfWidths) const;
};

}  // namespace sky
