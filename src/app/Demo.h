#pragma once
#include <string>

namespace sky {

class Engine;

// The built-in demo session: a first start, level 1, the autopilot to the finish.
std::string DemoScript();

// Switches the autopilot of the player bus in the driving scene; false with a reason otherwise.
bool SetAutopilot(Engine& engine, bool on, std::string* error);

}  // namespace sky
