#pragma once
#include <vector>

#include <glm/glm.hpp>

#include "roads/RoadStrip.h"
#include "roads/Terrain.h"

namespace sky {

// Answers RoadQuery from a road given as a polyline of centre points (x, y = road surface, z) with
// a half width each: a track's driving line, or a spline sampled every few metres. Segments are
// kept in a grid of buckets, so asking for every vertex of the ground stays cheap. Points further
// than `reach` metres from every segment get no road (an infinite distance).
class TerrainRoadQuery {
public:
    TerrainRoadQuery(const std::vector<glm::vec3>& points, const std::vector<float>& halfWidths, float reach = 400.0f);
    // One half width for the whole road.
    TerrainRoadQuery(const std::vector<glm::vec3>& points, float halfWidth, float reach = 400.0f);
    // Every road of a level (the track and the arms of its crossings), their centre lines sampled
    // every `step` metres with their widths. Gaps count as road: the ground stays clear under a jump.
    static TerrainRoadQuery FromStrips(const std::vector<RoadStrip>& roads, float step = 4.0f, float reach = 400.0f);

    RoadNearest operator()(glm::vec2 xz) const;
    // The extent of the road seen from above, for TerrainParams' focus rectangle.
    glm::vec2 boundsMin() const { return min_; }
    glm::vec2 boundsMax() const { return max_; }

private:
    TerrainRoadQuery() = default;
    void AddLine(const std::vector<glm::vec3>& points, const std::vector<float>& halfWidths);
    void Index();  // the buckets, once every line is in

    struct Segment {
        glm::vec3 a, b;
        float wa, wb;
    };
    std::vector<Segment> segments_;
    float reach_ = 400.0f;
    float bucket_ = 32.0f;
    glm::vec2 min_{0.0f}, max_{0.0f};
    glm::ivec2 dims_{0, 0};
    std::vector<std::vector<int>> buckets_;
};

}  // namespace sky
