/*
 * Slides a content rect inside a viewport and pulls it back when an edge would show a gap. Drag
 * and Scroll produce distances in canvas units, and MoveContent turns them into the content
 * parent's units. Clamp measures both rects in canvas units and sends its correction through the
 * same MoveContent. LateUpdate repeats the clamp after rebuilding a grid on the content, so a
 * change in size is absorbed without any input.
 */
#include "engine/ui/ScrollView.h"

#include "engine/core/Engine.h"
#include "engine/ui/GridLayout.h"
#include "engine/ui/Input.h"

namespace sky {

void ScrollView::Reflect(TypeBuilder<ScrollView>& t) {
    t.Field("content", &ScrollView::content)
        .Field("viewport", &ScrollView::viewport)
        .Field("horizontal", &ScrollView::horizontal)
        .Field("vertical", &ScrollView::vertical)
        .Field("scrollSensitivity", &ScrollView::scrollSensitivity);
}

GameObject& ScrollView::viewportObject() const {
    return viewport ? viewport->gameObject() : gameObject();
}

void ScrollView::LateUpdate() {
    // The content may have grown this frame; lay it out first so the clamp sees its final size.
    if (content)
        if (auto* grid = content->gameObject().GetComponent<GridLayout>()) grid->Rebuild();
    Clamp();
}

void ScrollView::MoveContent(glm::vec2 canvasDelta) {
    if (!content) return;
    GameObject* parent = content->gameObject().parent();
    glm::vec2 window = engine().input().windowSize();
    // The anchored position is in the parent's units: under a scale of 1.5, 30 canvas units become
    // 20. An axis with zero scale gets no move, which avoids a division by zero.
    glm::vec2 scale = parent ? ComputeUiSpace(*parent, window).scale : glm::vec2(1.0f);
    glm::vec2 local{scale.x != 0.0f ? canvasDelta.x / scale.x : 0.0f, scale.y != 0.0f ? canvasDelta.y / scale.y : 0.0f};
    content->SetAnchoredPosition(content->anchoredPosition() + local);
}

void ScrollView::Drag(glm::vec2 canvasDelta) {
    MoveContent({horizontal ? canvasDelta.x : 0.0f, vertical ? canvasDelta.y : 0.0f});
    Clamp();
}

void ScrollView::Scroll(float notches) {
    // The wheel scrolls vertically when it can, else sideways.
    float d = notches * scrollSensitivity;
    // Canvas Y points up, so a positive notch must lower the content to show what lies above: one
    // notch at sensitivity 60 drags by -60.
    if (vertical) Drag({0.0f, -d});
    else if (horizontal) Drag({d, 0.0f});
}

void ScrollView::Clamp() {
    if (!content) return;
    glm::vec2 window = engine().input().windowSize();
    UiRect view = ComputeUiSpace(viewportObject(), window).CanvasRect();
    UiRect c = content->RectInCanvas(window);
    glm::vec2 fix{0.0f};
    // Horizontal: content narrower than the view rests on the left edge.
    if (c.size().x <= view.size().x) fix.x = view.min.x - c.min.x;
    else if (c.min.x > view.min.x) fix.x = view.min.x - c.min.x;
    else if (c.max.x < view.max.x) fix.x = view.max.x - c.max.x;
    // Vertical: content shorter than the view rests on the top edge.
    if (c.size().y <= view.size().y) fix.y = view.max.y - c.max.y;
    else if (c.max.y < view.max.y) fix.y = view.max.y - c.max.y;
    else if (c.min.y > view.min.y) fix.y = view.min.y - c.min.y;
    // A switched-off axis stays where it is, even if that leaves a gap.
    if (!horizontal) fix.x = 0.0f;
    if (!vertical) fix.y = 0.0f;
    if (fix != glm::vec2(0.0f)) MoveContent(fix);
}

glm::vec2 ScrollView::normalizedPosition() const {
    if (!content) return {0.0f, 1.0f};
    glm::vec2 window = engine().input().windowSize();
    UiRect view = ComputeUiSpace(viewportObject(), window).CanvasRect();
    UiRect c = content->RectInCanvas(window);
    glm::vec2 room = c.size() - view.size();
    // An axis without room to move keeps these values, 0 for X and 1 for Y.
    glm::vec2 out{0.0f, 1.0f};
    if (room.x > 0.0f) out.x = (view.min.x - c.min.x) / room.x;
    // With 600 units of room and the content's bottom 150 below the view's, this gives 0.25; it
    // reaches 1 when the top edges meet.
    if (room.y > 0.0f) out.y = (view.min.y - c.min.y) / room.y;
    return glm::clamp(out, glm::vec2(0.0f), glm::vec2(1.0f));
}

void ScrollView::SetNormalizedPosition(glm::vec2 p) {
    if (!content) return;
    p = glm::clamp(p, glm::vec2(0.0f), glm::vec2(1.0f));
    glm::vec2 window = engine().input().windowSize();
    UiRect view = ComputeUiSpace(viewportObject(), window).CanvasRect();
    UiRect c = content->RectInCanvas(window);
    glm::vec2 room = glm::max(c.size() - view.size(), glm::vec2(0.0f));
    // The inverse of normalizedPosition: 0.25 of 600 units of room puts the content's minimum 150
    // before the view's.
    glm::vec2 wantMin = view.min - p * room;
    glm::vec2 fix = wantMin - c.min;
    if (!horizontal) fix.x = 0.0f;
    if (!vertical) fix.y = 0.0f;
    MoveContent(fix);
    // Content shorter than the view was just aligned at the bottom, as its room is 0; the clamp
    // lifts it to the top edge.
    Clamp();
}

}  // namespace sky
