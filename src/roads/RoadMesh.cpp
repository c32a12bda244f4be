#include "roads/RoadMesh.h"

#include <algorithm>
#include <cmath>

#include "roads/MeshAppender.h"

namespace sky {

namespace {

constexpr float kMaxCellWidth = 1.5f;
// Along the road, extra cross-sections go in where the bank turns fast enough that a cell would
// twist by more than this many metres over its width.
constexpr float kMaxTwist = 0.006f;

// One cross-section of the deck.
struct Row {
    float s = 0.0f;
    Spline::Frame frame;
    std::vector<glm::vec3> points;  // at RoadMesh::Columns
    std::vector<float> columns;
};

// `widest`: the widest the road gets in this run, so every row of a run has the same columns.
Row MakeRow(const RoadStrip& road, float s, float widest, const RoadLook& look) {
    Row r;
    r.s = s;
    r.frame = road.path.FrameAt(s);
    r.columns = RoadMesh::Columns(road.WidthAt(s), look, true, widest);
    for (float x : r.columns) r.points.push_back(r.frame.position + r.frame.right * x);
    return r;
}

float Widest(const RoadStrip& road, const std::vector<float>& run) {
    float w = 0.0f;
    for (float s : run) w = std::max(w, road.WidthAt(s));
    return w;
}

// The paint of the cell whose middle lies `x` metres right of the centre line.
glm::u8vec4 CellColour(const RoadSection* sec, float x, float width, float s, const RoadLook& look) {
    std::vector<float> paint = RoadMesh::Columns(width, look, false);
    float ax = std::abs(x), h = width * 0.5f;
    bool edge = ax > paint[6];
    if (sec && sec->deck == Deck::Beam) return edge ? look.beamEdge : look.beam;
    if (!sec || !sec->markings) return look.asphalt;
    if (edge) return static_cast<int>(std::floor(s / look.kerbStripe)) % 2 == 0 ? look.kerbRed : look.kerbWhite;
    if (ax > paint[5] && ax <= h) return look.line;
    if (ax < paint[4]) return std::fmod(s, look.dashLength + look.dashGap) < look.dashLength ? look.line : look.asphalt;
    return look.asphalt;
}

}  // namespace

void AppendMesh(MeshData& to, const MeshData& from) {
    auto base = static_cast<uint32_t>(to.vertices.size());
    to.vertices.insert(to.vertices.end(), from.vertices.begin(), from.vertices.end());
    for (uint32_t i : from.indices) to.indices.push_back(base + i);
}

std::vector<float> RoadMesh::Columns(float width, const RoadLook& look, bool split, float splitWidth) {
    float h = width * 0.5f;
    float k = std::min(look.kerbWidth, 0.1f * width);
    float e = std::min(look.lineWidth, 0.04f * width);
    float c = std::min(look.lineWidth * 0.5f, 0.02f * width);
    std::vector<float> paint = {-h, -h + k, -h + k + e, -c, c, h - k - e, h - k, h};
    if (!split) return paint;
    // The wide plain lanes are cut into strips so a cell never spans more than kMaxCellWidth: on a
    // road whose bank is changing, the two triangles of a wide cell would sag off the true surface.
    std::vector<float> out;
    float scale = splitWidth > width ? splitWidth / width : 1.0f;
    for (size_t i = 0; i + 1 < paint.size(); ++i) {
        int n = std::max(1, static_cast<int>(std::ceil((paint[i + 1] - paint[i]) * scale / kMaxCellWidth)));
        for (int j = 0; j < n; ++j) out.push_back(paint[i] + (paint[i + 1] - paint[i]) * j / n);
    }
    out.push_back(paint.back());
    return out;
}

std::vector<std::vector<float>> RoadMesh::Rows(const RoadStrip& road, const RoadLook& look) {
    std::vector<std::vector<float>> runs;
    const RoadSection* last = nullptr;
    const float step = std::max(look.rowSpacing, 0.05f);
    for (const RoadSection& sec : road.sections) {
        if (sec.deck == Deck::Open || sec.to - sec.from < 1e-4f) {
            last = nullptr;
            continue;
        }
        if (!last || std::abs(last->to - sec.from) > 1e-3f) runs.emplace_back();
        std::vector<float>& run = runs.back();
        if (run.empty() || std::abs(run.back() - sec.from) > 1e-4f) run.push_back(sec.from);
        // Whole multiples of the spacing, so dashes and kerb blocks start and end on a row.
        for (long i = static_cast<long>(std::ceil(sec.from / step));; ++i) {
            float s = static_cast<float>(i) * step;
            if (s >= sec.to - 0.05f) break;
            if (s > run.back() + 0.05f) run.push_back(s);
        }
        run.push_back(sec.to);
        last = &sec;
    }
    for (std::vector<float>& run : runs) {
        std::vector<float> fine;
        for (size_t i = 0; i + 1 < run.size(); ++i) {
            float a = run[i], b = run[i + 1];
            float turn = std::abs(road.path.FrameAt(b).bank - road.path.FrameAt(a).bank) * (3.14159265f / 180.0f);
            int n = std::clamp(static_cast<int>(std::ceil(kMaxCellWidth * turn / kMaxTwist)), 1, 8);
            for (int j = 0; j < n; ++j) fine.push_back(a + (b - a) * j / n);
        }
        fine.push_back(run.back());
        run = std::move(fine);
    }
    return runs;
}

MeshData RoadMesh::Surface(const RoadStrip& road, const RoadLook& look) {
    MeshData mesh;
    MeshAppender out(mesh);
    const float t = look.thickness;
    const float uv = 1.0f / look.uvMetres;
    for (const std::vector<float>& run : Rows(road, look)) {
        std::vector<Row> rows;
        float widest = Widest(road, run);
        for (float s : run) rows.push_back(MakeRow(road, s, widest, look));
        for (size_t i = 0; i + 1 < rows.size(); ++i) {
            const Row& a = rows[i];
            const Row& b = rows[i + 1];
            float mid = 0.5f * (a.s + b.s);
            const RoadSection* sec = road.SectionAt(mid);
            size_t cells = a.columns.size() - 1;
            for (size_t c = 0; c < cells; ++c) {
                float x = 0.25f * (a.columns[c] + a.columns[c + 1] + b.columns[c] + b.columns[c + 1]);
                glm::u8vec4 colour = CellColour(sec, x, road.WidthAt(mid), mid, look);
                uint32_t v0 = out.Vertex(a.points[c], a.frame.up, {a.columns[c] * uv, a.s * uv}, colour);
                uint32_t v1 = out.Vertex(b.points[c], b.frame.up, {b.columns[c] * uv, b.s * uv}, colour);
                uint32_t v2 = out.Vertex(b.points[c + 1], b.frame.up, {b.columns[c + 1] * uv, b.s * uv}, colour);
                uint32_t v3 = out.Vertex(a.points[c + 1], a.frame.up, {a.columns[c + 1] * uv, a.s * uv}, colour);
                out.Quad(v0, v1, v2, v3, a.frame.up + b.frame.up);
            }
            // The slab's two sides and underside.
            for (int side = 0; side < 2; ++side) {
                size_t c = side ? cells : 0;
                glm::vec3 n = side ? a.frame.right : -a.frame.right;
                out.FlatQuad(a.points[c], b.points[c], b.points[c] - b.frame.up * t, a.points[c] - a.frame.up * t, n,
                             look.slab, {(b.s - a.s) * uv, t * uv});
            }
            out.FlatQuad(a.points[0] - a.frame.up * t, b.points[0] - b.frame.up * t,
                         b.points[cells] - b.frame.up * t, a.points[cells] - a.frame.up * t, -a.frame.up, look.slab,
                         {(b.s - a.s) * uv, (a.columns[cells] - a.columns[0]) * uv});
        }
        // Where the deck begins and ends (a track's ends, either side of a jump) it shows its edge.
        for (int end = 0; end < 2 && rows.size() > 1; ++end) {
            const Row& r = end ? rows.back() : rows.front();
            glm::vec3 n = end ? r.frame.forward : -r.frame.forward;
            glm::vec3 l = r.points.front(), rr = r.points.back();
            out.FlatQuad(l, rr, rr - r.frame.up * t, l - r.frame.up * t, n, look.slab,
                         {(r.columns.back() - r.columns.front()) * uv, t * uv});
        }
    }
    return mesh;
}

MeshData RoadMesh::Collision(const RoadStrip& road, const RoadLook& look) {
    MeshData mesh;
    MeshAppender out(mesh);
    const float t = look.thickness;
    for (const std::vector<float>& run : Rows(road, look)) {
        // One shared grid per unbroken run: every cross-section's vertices serve the cells on both
        // sides of it, so there is no edge inside the deck that a wheel could find.
        const size_t first = mesh.vertices.size();
        size_t stride = 0;
        std::vector<Row> rows;
        float widest = Widest(road, run);
        for (float s : run) {
            Row r = MakeRow(road, s, widest, look);
            for (const glm::vec3& p : r.points) out.Vertex(p, r.frame.up, {}, {255, 255, 255, 255});
            out.Vertex(r.points.front() - r.frame.up * t, -r.frame.right, {}, {255, 255, 255, 255});
            out.Vertex(r.points.back() - r.frame.up * t, r.frame.right, {}, {255, 255, 255, 255});
            stride = r.points.size() + 2;
            rows.push_back(std::move(r));
        }
        auto at = [&](size_t row, size_t col) { return static_cast<uint32_t>(first + row * stride + col); };
        for (size_t i = 0; i + 1 < rows.size(); ++i) {
            size_t cells = rows[i].points.size() - 1;
            glm::vec3 up = rows[i].frame.up, right = rows[i].frame.right;
            for (size_t c = 0; c < cells; ++c) out.Quad(at(i, c), at(i + 1, c), at(i + 1, c + 1), at(i, c + 1), up);
            out.Quad(at(i, 0), at(i + 1, 0), at(i + 1, cells + 1), at(i, cells + 1), -right);
            out.Quad(at(i, cells), at(i + 1, cells), at(i + 1, cells + 2), at(i, cells + 2), right);
        }
        for (int end = 0; end < 2 && rows.size() > 1; ++end) {
            size_t i = end ? rows.size() - 1 : 0;
            size_t cells = rows[i].points.size() - 1;
            glm::vec3 n = end ? rows[i].frame.forward : -rows[i].frame.forward;
            out.Quad(at(i, 0), at(i, cells), at(i, cells + 2), at(i, cells + 1), n);
        }
    }
    AppendMesh(mesh, Barriers(road, look));
    AppendMesh(mesh, Tunnel(road, look));
    return mesh;
}

MeshData RoadMesh::Barriers(const RoadStrip&, const RoadLook&) { return {}; }

MeshData RoadMesh::Supports(const RoadStrip&, const GroundHeight&, const RoadLook&) { return {}; }

MeshData RoadMesh::Tunnel(const RoadStrip&, const RoadLook&) { return {}; }

RoadMeshes RoadMesh::Build(const std::vector<RoadStrip>& roads, const GroundHeight& ground, const RoadLook& look) {
    RoadMeshes out;
    for (const RoadStrip& road : roads) {
        AppendMesh(out.surface, Surface(road, look));
        AppendMesh(out.barriers, Barriers(road, look));
        AppendMesh(out.supports, Supports(road, ground, look));
        AppendMesh(out.tunnel, Tunnel(road, look));
        AppendMesh(out.collision, Collision(road, look));
    }
    return out;
}

}  // namespace sky
