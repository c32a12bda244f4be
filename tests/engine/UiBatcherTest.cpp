#include <gtest/gtest.h>

#include "engine/render/UiBatcher.h"

namespace sky {
namespace {

// A quad whose uv runs 0..1 across it and whose colour tells the quads apart.
void Add(UiBatcher& b, UiRect r, int shaderClass, uint32_t id, bool opaque = false) {
    const UiVertex v[4] = {{r.min, {0, 0}, id, {}},
                           {{r.max.x, r.min.y}, {1, 0}, id, {}},
                           {r.max, {1, 1}, id, {}},
                           {{r.min.x, r.max.y}, {0, 1}, id, {}}};
    b.Add(v, shaderClass, opaque);
}

struct Drawn {
    std::vector<UiVertex> vertices;
    std::vector<UiBatcher::Batch> batches;
    // Quad ids in drawing order.
    std::vector<uint32_t> order() const {
        std::vector<uint32_t> ids;
        for (size_t q = 0; q < vertices.size(); q += 4) ids.push_back(vertices[q].color);
        return ids;
    }
    std::vector<int> classes() const {
        std::vector<int> c;
        for (const auto& b : batches) c.push_back(b.shaderClass);
        return c;
    }
};

Drawn Finish(UiBatcher& b) {
    Drawn d;
    b.Finish(d.vertices, d.batches);
    return d;
}

TEST(UiBatcher, WidgetsSideBySideShareDrawsWhileOverlapsKeepTheirOrder) {
    UiBatcher b;
    b.Clear({800, 600});
    // Three buttons (class 2) with labels (class 1) on them, apart from each other.
    for (uint32_t i = 0; i < 3; ++i) {
        const float x = 10.0f + 200.0f * static_cast<float>(i);
        Add(b, {{x, 10}, {x + 150, 60}}, 2, 10 + i);
        Add(b, {{x + 20, 20}, {x + 130, 50}}, 1, 20 + i);
    }
    Drawn d = Finish(b);
    EXPECT_EQ(d.classes(), (std::vector<int>{2, 1}));
    EXPECT_EQ(d.order(), (std::vector<uint32_t>{10, 11, 12, 20, 21, 22}));

    // A box over a label over a box: nothing may move past what it overlaps.
    b.Clear({800, 600});
    Add(b, {{0, 0}, {100, 100}}, 2, 1);
    Add(b, {{10, 10}, {90, 90}}, 1, 2);
    Add(b, {{50, 50}, {150, 150}}, 2, 3);
    Add(b, {{300, 300}, {350, 350}}, 1, 4);  // apart: joins the first label draw
    d = Finish(b);
    EXPECT_EQ(d.classes(), (std::vector<int>{2, 1, 2}));
    EXPECT_EQ(d.order(), (std::vector<uint32_t>{1, 2, 4, 3}));
    // Quads that only touch at an edge share no pixel.
    b.Clear({800, 600});
    Add(b, {{0, 0}, {100, 100}}, 2, 1);
    Add(b, {{100, 0}, {200, 100}}, 1, 2);
    Add(b, {{200, 0}, {300, 100}}, 2, 3);
    EXPECT_EQ(Finish(b).classes(), (std::vector<int>{2, 1}));
}

TEST(UiBatcher, OpaqueQuadRemovesWhatItHidesAndTrimsWhatItCoversAcross) {
    UiBatcher b;
    b.Clear({800, 600});
    Add(b, {{0, 0}, {800, 600}}, 0, 1, true);    // page background
    Add(b, {{100, 300}, {200, 400}}, 2, 2);      // hidden entirely by the lower page
    Add(b, {{300, 100}, {400, 300}}, 1, 3);      // lower half covered across its width
    Add(b, {{500, 50}, {600, 150}}, 1, 4);       // covered only in its middle: left whole
    Add(b, {{0, 200}, {800, 600}}, 0, 5, true);  // lower page
    Add(b, {{520, 60}, {580, 140}}, 0, 6, true);
    Drawn d = Finish(b);
    EXPECT_EQ(b.quadCount(), 5u);
    EXPECT_EQ(d.order(), (std::vector<uint32_t>{1, 5, 3, 4, 6}));
    EXPECT_EQ(d.classes(), (std::vector<int>{0, 1, 0}));
    EXPECT_TRUE(d.batches[0].opaque);
    EXPECT_FALSE(d.batches[1].opaque);
    // The page background keeps only its top; the label its upper half, with the uv it had there.
    EXPECT_EQ(d.vertices[2].pos, glm::vec2(800, 200));
    const UiVertex* label = &d.vertices[8];
    EXPECT_EQ(label[0].pos, glm::vec2(300, 100));
    EXPECT_EQ(label[2].pos, glm::vec2(400, 200));
    EXPECT_FLOAT_EQ(label[0].uv.y, 0.0f);
    EXPECT_FLOAT_EQ(label[2].uv.y, 0.5f);
    EXPECT_FLOAT_EQ(label[2].uv.x, 1.0f);
    EXPECT_EQ(d.vertices[12].pos, glm::vec2(500, 50));
    EXPECT_EQ(d.vertices[14].pos, glm::vec2(600, 150));
}

TEST(UiBatcher, ClipsAndTheWindowBoundWhatIsDrawn) {
    UiBatcher b;
    b.Clear({800, 600});
    Add(b, {{-500, 0}, {-100, 100}}, 2, 1);  // off screen
    const UiRect list{{100.25f, 100}, {300.5f, 400}};
    b.SetClip(list);
    Add(b, {{100, 500}, {300, 550}}, 2, 2);  // scrolled out of the list
    Add(b, {{100, 100}, {300, 150}}, 2, 3);
    b.SetClip(std::nullopt);
    Add(b, {{500, 100}, {600, 150}}, 2, 4);
    b.SetClip(list);  // the same clip again joins the first draw inside it
    Add(b, {{100, 200}, {300, 250}}, 2, 5);
    Drawn d = Finish(b);
    EXPECT_EQ(d.order(), (std::vector<uint32_t>{3, 5, 4}));
    ASSERT_EQ(d.batches.size(), 2u);
    ASSERT_TRUE(d.batches[0].clip.has_value());
    EXPECT_EQ(d.batches[0].clip->min, list.min);
    EXPECT_FALSE(d.batches[1].clip.has_value());
}

}  // namespace
}  // namespace sky
