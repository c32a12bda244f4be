#pragma once
#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Registry.h"
#include "engine/ui/Text.h"

namespace sky {

// Lays its active children (those with a RectTransform) out in cells, row by row from the top
// left, in sibling order. It sets each child's anchors to the top-left corner, its size to
// cellSize and its anchored position; it runs every frame after Update, and at once through
// Rebuild() (after code added tiles and needs their places on the next line).
class GridLayout : public Component {
public:
    enum class Constraint { Flexible, FixedColumnCount, FixedRowCount };

    struct Padding {
        float left = 0, right = 0, top = 0, bottom = 0;
    };

    Padding padding;
    glm::vec2 cellSize{100.0f, 100.0f};
    glm::vec2 spacing{0.0f, 0.0f};
    Constraint constraint = Constraint::Flexible;
    int constraintCount = 2;
    // Where the block of cells sits when it is smaller than the rect.
    Text::Alignment childAlignment = Text::Alignment::UpperLeft;
    // Grows or shrinks this object's own size along the growing axis (height for rows of fixed
    // or flexible columns, width for a fixed row count) to fit the cells: a scroll view's content.
    bool fitContent = false;

    static void Reflect(TypeBuilder<GridLayout>& t);

    void LateUpdate() override;
    void Rebuild();

    // Columns and rows for `count` cells in a rect of inner width `innerWidth` (canvas units
    // before scale); at least 1 column, rows 0 for no cells.
    glm::ivec2 GridSize(int count, float innerWidth) const;
};

}  // namespace sky
