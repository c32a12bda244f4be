#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Registry.h"

namespace sky {

class Engine;

// A root of UI. A root canvas (no Canvas above it) covers the window; disabling the component
// hides its whole tree and takes it out of hit testing. A canvas below another canvas is drawn
// as part of that one and its sortingOrder is not used.
class Canvas : public Component {
public:
    int sortingOrder = 0;

    static void Reflect(TypeBuilder<Canvas>& t);

    bool isRootCanvas() const;
};

// Active, enabled root canvases in drawing order: sortingOrder, then hierarchy order.
std::vector<Canvas*> RootCanvasesInDrawOrder(const Engine& engine);

}  // namespace sky
