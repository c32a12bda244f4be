#pragma once
#include <string>

#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/core/Registry.h"

namespace sky {

// A coloured picture filling the object's rect. The sprite is a name the renderer draws
// procedurally: "" (solid), "rounded", "circle", "star", "lock", "arrow", "glow", and the icons
// "play", "gear", "gift", "video", "share", "apps", "shield", "power", "flag"; any other name is
// the renderer's to resolve (it falls back to solid).
class Image : public Component {
public:
    enum class FillMethod { None, Horizontal };

    Color color;
    std::string sprite;
    FillMethod fillMethod = FillMethod::None;
    bool raycastTarget = true;

    static void Reflect(TypeBuilder<Image>& t);

    // With a horizontal fill only the left fillAmount of the rect is drawn (rating bars).
    float fillAmount() const { return fillAmount_; }
    void SetFillAmount(float v);

    // Multiplied into color when drawn; the owning Button sets it from its state colours.
    Color tint;
    Color DrawColor() const { return color * tint; }

private:
    float fillAmount_ = 1.0f;
};

}  // namespace sky
