#pragma once
#include <string>

#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/core/Registry.h"

namespace sky {

// A line (or lines, split at '\n') of text laid out inside the object's rect. fontSize is in
// canvas units before the object's scale.
class Text : public Component {
public:
    enum class Alignment {
        UpperLeft, UpperCenter, UpperRight,
        MiddleLeft, MiddleCenter, MiddleRight,
        LowerLeft, LowerCenter, LowerRight,
    };

    std::string text;
    float fontSize = 36.0f;
    Color color{0.196f, 0.196f, 0.196f, 1.0f};
    Alignment alignment = Alignment::MiddleCenter;
    bool bold = false;
    bool raycastTarget = false;

    static void Reflect(TypeBuilder<Text>& t);

    // 0, 0.5 or 1 along each axis (Y: 0 = lower, 1 = upper), for laying the text out.
    static float HorizontalFactor(Alignment a) { return static_cast<float>(static_cast<int>(a) % 3) * 0.5f; }
    static float VerticalFactor(Alignment a) { return 1.0f - static_cast<float>(static_cast<int>(a) / 3) * 0.5f; }
};

}  // namespace sky
