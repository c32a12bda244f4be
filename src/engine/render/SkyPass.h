#pragma once
#include <array>
#include <cstdint>
#include <vector>
#include "engine/render/GlApi.h"
#include <glm/glm.hpp>

#include "engine/render/SkyMaterial.h"
#include "engine/render/SkyView.h"

namespace sky {

// The sky behind the world, drawn on a screen grid whose corners work out the slowly changing
// gradient and halo. The grid's cells are sorted each frame: those the ground surely covers are
// not drawn at all (or, when the pass also resolves a multisampled world, only resolve it), and
// only those near the sun pay for its sharp disc per pixel.
class SkyPass {
public:
    static constexpr int kColumns = 32, kRows = 18;

    // The cells of each kind, as vertex indices (six per cell) for one indexed draw.
    struct Cells {
        std::vector<uint16_t> covered, plain, sun;
    };
    static Cells Classify(const SkyView& view, bool storm);

    SkyPass() = default;
    SkyPass(const SkyPass&) = delete;
    SkyPass& operator=(const SkyPass&) = delete;
    ~SkyPass();

    // Without a world texture the sky fills what the world left uncovered (depth at the far
    // plane); with one it also resolves that multisampled world, whose alpha is its coverage.
    void Draw(const SkyLook& look, const SkyView& view, GLuint worldTexture, int samples);
    int drawCalls() const { return drawCalls_; }
    // The last draw's cells of each kind (covered ones left out of a plain sky count as covered).
    const std::array<int, 3>& cellCounts() const { return cellCounts_; }  // covered, plain, sun
    // For tests: draw every cell with the full sky, as if nothing were known of the ground.
    bool sortCells = true;

private:
    enum Part { kPlain, kSun, kCovered, kParts };
    static size_t Slot(bool composite, bool storm, bool lowDetail, Part part);
    GLuint Program(bool composite, bool storm, bool lowDetail, Part part);

    // [((composite * 2 + storm) * 2 + lowDetail) * kParts + part]
    std::array<GLuint, 2 * 2 * 2 * kParts> programs_{};
    std::array<bool, 2 * 2 * 2 * kParts> failed_{};
    std::array<bool, 2 * 2 * 2 * kParts> warmed_{};  // drawn once, so the driver has built it
    GLuint vao_ = 0, indexBuffer_ = 0;
    int drawCalls_ = 0;
    std::array<int, 3> cellCounts_{};
};

}  // namespace sky
