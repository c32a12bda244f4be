/*
 * Holds the one steering style of the running game in a file-local variable that starts as
 * TouchButtons, and turns a style into its name, with TouchButtons as the fallback.
 */
#include "vehicle/ControlStyle.h"

namespace sky {

namespace {
ControlStyle g_style = ControlStyle::TouchButtons;
}

ControlStyle GetControlStyle() { return g_style; }

void SetControlStyle(ControlStyle style) { g_style = style; }

const char* ControlStyleName(ControlStyle style) {
    switch (style) {
        case ControlStyle::TouchButtons: return "TouchButtons";
        case ControlStyle::SteeringWheel: return "SteeringWheel";
        case ControlStyle::Tilt: return "Tilt";
        case ControlStyle::Joystick: return "Joystick";
    }
    return "TouchButtons";
}

}  // namespace sky
