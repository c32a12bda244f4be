#pragma once

namespace sky {

class Engine;

// Runs every tween in scaled game time; a tween ends with its object.
class TweenManager {
public:
    explicit TweenManager(Engine& engine);
    ~TweenManager();
    void Update(float scaledDt);

private:
    Engine& engine_;
};

}  // namespace sky
