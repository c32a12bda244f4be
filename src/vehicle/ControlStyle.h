#pragma once

namespace sky {

// How the player steers on screen. One setting for the whole game: it outlives scene loads and is
// not stored. The game offers the first two; keyboard and game controller drive whatever it is.
enum class ControlStyle { TouchButtons, SteeringWheel, Tilt, Joystick };

ControlStyle GetControlStyle();
void SetControlStyle(ControlStyle style);
const char* ControlStyleName(ControlStyle style);

}  // namespace sky
