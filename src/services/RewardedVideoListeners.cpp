#include "services/RewardedVideoListeners.h"

#include <memory>

#include "engine/core/Ref.h"

namespace sky {
namespace {

struct Registered {
    RewardedVideoMenu* menu = nullptr;
    std::weak_ptr<Life> life;
    bool tracked = false;
};

Registered& TheMenu() {
    static Registered registered;
    return registered;
}

}  // namespace

void RewardedVideoMenu::SetInstance(RewardedVideoMenu* menu) {
    Registered& r = TheMenu();
    r.menu = menu;
    // A menu that is a scene component must not be reached after its scene is gone.
    if (auto* trackable = dynamic_cast<Trackable*>(menu)) {
        r.life = trackable->Watch();
        r.tracked = true;
    } else {
        r.life.reset();
        r.tracked = false;
    }
}

RewardedVideoMenu* RewardedVideoMenu::Instance() {
    Registered& r = TheMenu();
    if (r.tracked && r.life.expired()) return nullptr;
    return r.menu;
}

}  // namespace sky
