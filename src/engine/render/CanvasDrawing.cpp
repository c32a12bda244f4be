#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/render/UiPainter.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/FocusNavigator.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"

namespace sky {

namespace {

// Corner radius of the "rounded" sprite in canvas units: a fixed corner, as a sliced sprite
// would have, rather than one that grows with the panel.
constexpr float kRoundedCorner = 24.0f;

// That corner in window pixels for an object laid out in `space`.
float RoundedCorner(const UiSpace& space, float factor) { return kRoundedCorner * factor * std::abs(space.scale.y); }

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
        painter.Quad(rect, drawn, image->DrawColor(), shape, RoundedCorner(space, factor), space.scale.x < 0.0f);
    }
    if (auto* text = obj.GetComponent<Text>(); text && text->enabled() && !text->text.empty()) {
        const float px = text->fontSize * std::abs(space.scale.y) * factor;
        painter.DrawText(text->text, rect, px, text->color, Text::HorizontalFactor(text->alignment),
                         1.0f - Text::VerticalFactor(text->alignment), text->bold);
    }

    if (ClipsChildren(obj)) clip = clip ? clip->Intersect(rect) : rect;
    for (auto& child : obj.children()) DrawObject(*child, ChildSpace(space, *child), painter, win, clip);
}

// A ring around the keyboard / controller focus, above every canvas: a light band inside a dark
// one, so it reads on pale and dark buttons alike. Canvas units, scaled with the window.
constexpr float kFocusGap = 6.0f;
constexpr float kFocusLight = 6.0f;
constexpr float kFocusDark = 3.0f;

void DrawFocusRing(const Button& focused, UiPainter& painter, glm::vec2 win) {
    const float factor = CanvasScaleFactor(win);
    const UiSpace space = ComputeUiSpace(focused.gameObject(), win);
    UiRect r = CanvasToWindow(space.CanvasRect(), win);
    // Round where the button is, with its corners followed at the ring's distance. The painter
    // caps a radius at the half size, which grows by as much as the radius does.
    const auto* image = focused.gameObject().GetComponent<Image>();
    const bool rounded = image && UiPainter::ShapeFromSprite(image->sprite) == UiPainter::Shape::Rounded;
    float radius = rounded ? RoundedCorner(space, factor) : 0.0f;
    auto grow = [&](float by) {
        r = UiRect{r.min - glm::vec2(by), r.max + glm::vec2(by)};
        if (rounded) radius += by;
    };
    grow((kFocusGap + kFocusLight) * factor);
    painter.Ring(r, kFocusLight * factor, radius, Color{1.0f, 1.0f, 1.0f, 0.95f});
    grow(kFocusDark * factor);
    painter.Ring(r, kFocusDark * factor, radius, Color{0.05f, 0.07f, 0.12f, 0.9f});
}

}  // namespace

void DrawCanvases(Engine& engine, UiPainter& painter) {
    const glm::vec2 win = painter.windowSize();
    for (Canvas* canvas : RootCanvasesInDrawOrder(engine))
        DrawObject(canvas->gameObject(), RootCanvasSpace(win), painter, win, std::nullopt);
    painter.SetClip(std::nullopt);
    if (Button* focused = engine.ui().focus().shown()) DrawFocusRing(*focused, painter, win);
}

}  // namespace sky
