#pragma once

namespace sky {

class Engine;

// Pointer hit testing and button clicks for every canvas, and the 2D trigger zones.
class UiSystem {
public:
    explicit UiSystem(Engine& engine);
    ~UiSystem();
    // Called once per frame after input is polled: hover, press, release, click.
    void ProcessPointer();
    // Called once per frame after the tweens: 2D trigger zone entries.
    void Update2DTriggers();

private:
    Engine& engine_;
};

}  // namespace sky
