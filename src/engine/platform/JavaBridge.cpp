#include "engine/platform/JavaBridge.h"

namespace sky::java {
// Placeholder until the desktop bridge lands.
std::unique_ptr<Bridge> CreateDesktopBridge(Engine&) { return std::make_unique<Bridge>(); }
}  // namespace sky::java
