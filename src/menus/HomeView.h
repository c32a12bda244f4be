#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Registry.h"

namespace sky {

class GameObject;

// The home page's live backdrop. Its stage (a piece of sky track, the buses and a camera that
// outranks the showroom's) is active only while the page is more than half on screen, so the
// showroom and the level grid keep their own view and pay nothing for this one. Of the stage's
// buses only the one the player has chosen is shown.
class HomeView : public Component {
public:
    // Past this local X the page is more than half off the 1920-unit reference canvas.
    static constexpr float kInViewX = -960.0f;

    Ref<GameObject> page;
    Ref<GameObject> stage;
    std::vector<Ref<GameObject>> buses;

    static void Reflect(TypeBuilder<HomeView>& t);

    void Update() override;
};

}  // namespace sky
