/*
 * Reads a driving line from level data and finds the point on it closest to a position. The custom
 * reader checks the entries one by one into a separate list, and the copy function hands a clone
 * its own set of points.
 */
#include "gameplay/AutopilotPath.h"

#include <cmath>
#include <string>

namespace sky {

void AutopilotPath::Reflect(TypeBuilder<AutopilotPath>& t) {
    t.Custom(
        "points", "list of [x, y, z, speed]",
        [](AutopilotPath& p, const Json& j, LoadContext&) {
            if (!j.is_array()) detail::WrongType("list of [x, y, z, speed]", j);
            std::vector<Point> out;
            out.reserve(j.size());
            for (size_t i = 0; i < j.size(); ++i) {
                const Json& e = j[i];
                if (!e.is_array() || e.size() != 4)
                    throw FieldError("point " + std::to_string(i) + ": expected [x, y, z, speed], got " + e.dump());
                float v[4];
                for (int k = 0; k < 4; ++k) {
                    if (!e[k].is_number())
                        throw FieldError("point " + std::to_string(i) + ": expected numbers, got " + e.dump());
                    v[k] = e[k].get<float>();
                }
                // The negated >= also turns away a NaN speed, which a plain v[3] < 0 would let
                // through.
                if (!std::isfinite(v[0]) || !std::isfinite(v[1]) || !std::isfinite(v[2]) || !(v[3] >= 0.0f))
                    throw FieldError("point " + std::to_string(i) + ": needs finite coordinates and a speed of 0 or more");
                out.push_back({{v[0], v[1], v[2]}, v[3]});
            }
            // Reached only once every entry has passed, so a throw above leaves the old points
            // untouched.
            p.points = std::move(out);
        },
        [](AutopilotPath& d, const AutopilotPath& s, const CloneMap&) { d.points = s.points; });
}

int AutopilotPath::NearestPoint(const glm::vec3& world) const {
    int best = -1;
    float bestD = 0.0f;
    for (size_t i = 0; i < points.size(); ++i) {
        glm::vec3 d = points[i].position - world;
        float d2 = glm::dot(d, d);
        // Squared distances order the same as real ones and need no root. On a tie the lower index
        // stays.
        if (best < 0 || d2 < bestD) {
            best = static_cast<int>(i);
            bestD = d2;
        }
    }
    return best;
}

}  // namespace sky
