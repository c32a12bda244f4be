/*
 * Arranges the active children that have a RectTransform in rows of equal cells, again in every
 * LateUpdate. Rebuild collects the cells, gets columns and rows from GridSize, may resize its own
 * rect to the content, then aligns the block and places each cell. Anchors, size and position of a
 * cell are overwritten on each pass, so values set elsewhere do not last.
 */
#include "engine/ui/GridLayout.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/ui/Input.h"
#include "engine/ui/RectTransform.h"

namespace sky {

void GridLayout::Reflect(TypeBuilder<GridLayout>& t) {
    // Sides absent from the JSON keep their current value, and an unknown side is an error.
    t.Custom(
         "padding", "padding {left, right, top, bottom}",
         [](GridLayout& g, const Json& j, LoadContext&) {
             if (!j.is_object()) detail::WrongType("padding {left, right, top, bottom}", j);
             for (auto& [key, v] : j.items()) {
                 if (!v.is_number()) detail::WrongType("number", v);
                 float f = v.get<float>();
                 if (key == "left") g.padding.left = f;
                 else if (key == "right") g.padding.right = f;
                 else if (key == "top") g.padding.top = f;
                 else if (key == "bottom") g.padding.bottom = f;
                 else throw FieldError("unknown padding side \"" + key + "\" (left, right, top, bottom)");
             }
         },
         [](GridLayout& d, const GridLayout& s, const CloneMap&) { d.padding = s.padding; })
        .Field("cellSize", &GridLayout::cellSize)
        .Field("spacing", &GridLayout::spacing)
        .Enum("constraint", &GridLayout::constraint, {{"flexible", 0}, {"fixedColumnCount", 1}, {"fixedRowCount", 2}})
        .Field("constraintCount", &GridLayout::constraintCount)
        .Enum("childAlignment", &GridLayout::childAlignment,
              {{"upperLeft", 0}, {"upperCenter", 1}, {"upperRight", 2}, {"middleLeft", 3}, {"middleCenter", 4},
               {"middleRight", 5}, {"lowerLeft", 6}, {"lowerCenter", 7}, {"lowerRight", 8}})
        .Field("fitContent", &GridLayout::fitContent);
}

void GridLayout::LateUpdate() { Rebuild(); }

glm::ivec2 GridLayout::GridSize(int count, float innerWidth) const {
    // Raised to at least 1 because it is used as a divisor and as the column count.
    int fixed = std::max(constraintCount, 1);
    int cols = 1;
    switch (constraint) {
    case Constraint::FixedColumnCount: cols = fixed; break;
    // Rounded up: 7 cells in 3 rows give (7 + 2) / 3 = 3 columns, filled as 3, 3 and 1.
    case Constraint::FixedRowCount: cols = std::max(1, (count + fixed - 1) / fixed); break;
    case Constraint::Flexible: {
        float step = cellSize.x + spacing.x;
        // A row has one gap fewer than cells, so one spacing is added before dividing: width 320,
        // cell 100 and spacing 10 give 330 / 110 = 3. The small extra keeps float error from
        // turning an exact fit into 2.
        cols = step > 0.0f ? static_cast<int>(std::floor((innerWidth + spacing.x + 1e-3f) / step)) : count;
        cols = std::max(cols, 1);
        break;
    }
    }
    int rows = count == 0 ? 0 : (count + cols - 1) / cols;
    return {cols, rows};
}

void GridLayout::Rebuild() {
    std::vector<RectTransform*> cells;
    for (auto& ch : gameObject().children())
        if (ch->activeSelf() && !ch->destroying())
            if (auto* rt = ch->GetComponent<RectTransform>()) cells.push_back(rt);

    glm::vec2 window = engine().input().windowSize();
    auto* self = gameObject().GetComponent<RectTransform>();
    glm::vec2 size = ComputeUiSpace(gameObject(), window).localRect.size();
    float innerWidth = size.x - padding.left - padding.right;
    int n = static_cast<int>(cells.size());
    glm::ivec2 grid = GridSize(n, innerWidth);
    // Unfilled columns do not count, so 2 cells in a 5-column grid are aligned as a block 2 wide.
    int usedCols = std::min(grid.x, std::max(n, 1));
    glm::vec2 block{usedCols * cellSize.x + std::max(usedCols - 1, 0) * spacing.x,
                    grid.y * cellSize.y + std::max(grid.y - 1, 0) * spacing.y};

    if (fitContent && self) {
        glm::vec2 want = block + glm::vec2(padding.left + padding.right, padding.top + padding.bottom);
        // Only the axis the constraint leaves open is fitted: width for a fixed row count, height
        // otherwise.
        int axis = constraint == Constraint::FixedRowCount ? 0 : 1;
        // The difference is added to sizeDelta rather than assigned, and size is updated too so
        // that the alignment below already uses the fitted extent.
        self->sizeDelta[axis] += want[axis] - size[axis];
        size[axis] = want[axis];
    }

    glm::vec2 inner{size.x - padding.left - padding.right, size.y - padding.top - padding.bottom};
    // Content larger than the inner area gets no slack, so it starts at the padding and overflows
    // right and down.
    glm::vec2 slack = glm::max(inner - block, glm::vec2(0.0f));
    float ax = Text::HorizontalFactor(childAlignment);
    // Flipped because start is measured downwards from the top edge.
    float fromTop = 1.0f - Text::VerticalFactor(childAlignment);
    glm::vec2 start{padding.left + slack.x * ax, padding.top + slack.y * fromTop};

    for (int i = 0; i < n; ++i) {
        RectTransform* rt = cells[static_cast<size_t>(i)];
        // Cells fill each row from the left: with 3 columns, index 4 lands in column 1, row 1.
        int col = i % grid.x, row = i / grid.x;
        glm::vec2 topLeft{start.x + col * (cellSize.x + spacing.x), start.y + row * (cellSize.y + spacing.y)};
        rt->anchorMin = rt->anchorMax = glm::vec2(0.0f, 1.0f);
        rt->sizeDelta = cellSize;
        // Anchored at our top-left corner; Y grows downwards from it in rows.
        rt->SetAnchoredPosition({topLeft.x + rt->pivot.x * cellSize.x, -(topLeft.y + (1.0f - rt->pivot.y) * cellSize.y)});
    }
}

}  // namespace sky
