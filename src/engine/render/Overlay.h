#pragma once
#include <glm/glm.hpp>
#include <string>

#include "engine/core/Color.h"

namespace sky {

// Screen-space drawing for things that sit above the game (advert overlays, the share notice).
// Coordinates are in the 1920x1080 reference canvas, origin top-left, Y down.
class OverlayPainter {
public:
    enum class Align { Left, Center, Right };
    virtual ~OverlayPainter() = default;
    virtual void FillRect(glm::vec2 topLeft, glm::vec2 size, Color color, float cornerRadius = 0.0f) = 0;
    virtual void Text(const std::string& utf8, glm::vec2 anchor, float pixelSize, Color color,
                      Align align = Align::Left) = 0;
};

// Something drawn above the game that may take the pointer while it is shown.
class Overlay {
public:
    // A keyboard or controller press: a direction, Enter / A, or Esc / B.
    enum class Nav { Up, Down, Left, Right, Submit, Back };

    virtual ~Overlay() = default;
    virtual bool visible() const = 0;
    virtual void Draw(OverlayPainter& painter) = 0;
    // Pointer in reference-canvas coordinates; return true to take the event from the game's UI.
    virtual bool OnPointer(glm::vec2 /*position*/, bool /*pressed*/, bool /*released*/) { return visible(); }
    // Whether a press at this point would go to the overlay rather than the game (scripts ask).
    virtual bool Covers(glm::vec2 /*position*/) const { return visible(); }
    // A navigation press while shown; return true to take it from the game's UI and shortcuts.
    virtual bool OnNavigate(Nav /*nav*/) { return false; }
    // A full-screen overlay holds the game while shown: nothing beneath reads the keys, the
    // controller or the on-screen controls (a held key must not drive the bus under an advert).
    virtual bool HoldsGame() const { return false; }
};

}  // namespace sky
