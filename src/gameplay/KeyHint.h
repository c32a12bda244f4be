#pragma once
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/core/Registry.h"

namespace sky {

// The keys in short, shown on the first level to a player who has not finished a level yet: it
// stays for the first seconds of driving, then fades out. Paused time does not count.
class KeyHint : public Component {
public:
    float showSeconds = 6.0f;
    float fadeSeconds = 1.5f;

    static void Reflect(TypeBuilder<KeyHint>& t);

    // A finished level leaves its stars in the catalogue.
    static bool AnyLevelFinished();
    float opacity() const { return opacity_; }

    void Start() override;
    void Update() override;

private:
    void SetOpacity(float a);

    float shown_ = 0.0f;
    float opacity_ = 1.0f;
    std::vector<Color> colors_;  // the image's and texts' own colours, at full opacity
};

}  // namespace sky
