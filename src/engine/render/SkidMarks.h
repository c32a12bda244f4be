#pragma once
#include <vector>
#include <glm/glm.hpp>

#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/core/Registry.h"

namespace sky {

// Rubber left on the road: strips laid one segment at a time along each track (one a wheel),
// fading over `fadeTime` seconds of game time. The segments live in a ring of at most
// `maxSegments` (a share of it at lower quality levels): when it is full the oldest is reused, so
// a long slide never costs more than the ring. Points are in world space; the marks stay where
// they were laid whatever the object does.
class SkidMarks : public Component {
public:
    int maxSegments = 512;
    float width = 0.32f;       // metres across
    float fadeTime = 14.0f;    // seconds from laid to gone
    float minLength = 0.3f;    // metres a wheel moves before the next segment is laid
    float lift = 0.03f;        // metres above the road, so the strip never flickers into it
    Color color{0.03f, 0.03f, 0.03f, 0.85f};

    struct Segment {
        glm::vec3 from{0.0f}, to{0.0f};
        glm::vec3 normal{0.0f, 1.0f, 0.0f};
        float strength = 1.0f;  // 0..1, how dark it was laid
        float age = 0.0f;
    };

    static void Reflect(TypeBuilder<SkidMarks>& t);

    // Continues track `track` to `point` on a road facing `normal`; the first point after a lift
    // only starts the track.
    void Mark(int track, const glm::vec3& point, const glm::vec3& normal, float strength);
    // The wheel left the road or stopped sliding: the next mark starts a new strip.
    void Lift(int track);
    void Clear();

    // The ring as it stands; faded segments stay in it (with opacity 0) until reused.
    const std::vector<Segment>& segments() const { return ring_; }
    int capacity() const;
    int laid() const { return laid_; }
    // How opaque a segment is now, 0 once it has faded.
    float Opacity(const Segment& s) const;

    void Update() override;

private:
    struct Track {
        bool down = false;
        glm::vec3 last{0.0f};
    };
    std::vector<Segment> ring_;
    size_t next_ = 0;  // where the next segment goes once the ring is full
    std::vector<Track> tracks_;
    int laid_ = 0;
};

}  // namespace sky
