#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/render/UiPainter.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace sky {

namespace {

// Corner radius of the "rounded" sprite in canvas units: a fixed corner, as a sliced sprite
// would have, rather than one that grows with the panel.
constexpr float kRoundedCorner = 24.0f;

void DrawObject(const GameObject& obj, const UiSpace& space, UiPainter& painter, glm::vec2 win,
                std::optional<UiRect> clip) {
    if (!obj.activeInHierarchy() || !space.visibleScale) return;
    if (auto* nested = obj.GetComponent<Canvas>(); nested && !nested->enabled()) return;
    const float factor = CanvasScaleFactor(win);
    const UiRect rect = CanvasToWindow(space.CanvasRect(), win);
    painter.SetClip(clip);

    if (auto* image = obj.GetComponent<Image>(); image && image->enabled()) {
        UiRect drawn = rect;
        if (image->fillMethod == Image::FillMethod::Horizontal)
            drawn.max.x = rect.min.x + rect.size().x * std::clamp(image->fillAmount(), 0.0f, 1.0f);
        const auto shape = UiPainter::ShapeFromSprite(image->sprite);
        const float radius = kRoundedCorner * factor * std::abs(space.scale.y);
        painter.Quad(rect, drawn, image->DrawColor(), shape, radius, space.scale.x < 0.0f);
    }
    if (auto* text = obj.GetComponent<Text>(); text && text->enabled() && !text->text.empty()) {
        const float px = text->fontSize * std::abs(space.scale.y) * factor;
        painter.DrawText(text->text, rect, px, text->color, Text::HorizontalFactor(text->alignment),
                         1.0f - Text::VerticalFactor(text->alignment), text->bold);
    }

    if (ClipsChildren(obj)) clip = clip ? clip->Intersect(rect) : rect;
    for (auto& child : obj.children()) DrawObject(*child, ChildSpace(space, *child), painter, win, clip);
}

}  // namespace

void DrawCanvases(Engine& engine, UiPainter& painter) {
    const glm::vec2 win = painter.windowSize();
    for (Canvas* canvas : RootCanvasesInDrawOrder(engine))
        DrawObject(canvas->gameObject(), RootCanvasSpace(win), painter, win, std::nullopt);
    painter.SetClip(std::nullopt);
}

}  // namespace sky
