#pragma once
#include <memory>

namespace sky {
class Engine;
}

namespace sky::java {

// Handles on Java classes and objects; the desktop build models the few Android classes used.
class Bridge {
public:
    virtual ~Bridge() = default;
};

std::unique_ptr<Bridge> CreateDesktopBridge(Engine& engine);

}  // namespace sky::java
