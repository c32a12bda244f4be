#pragma once

namespace sky {

// Mixed into a Component that wants raw press and release of the pointer over its object (the
// horn, the pedals). Down comes when a pointer is pressed over the object (or a child of it
// that has no handler of its own); up comes when that same pointer is released, wherever it is
// then, so a pedal held while the finger slides off still lets go.
class PointerHandler {
public:
    virtual ~PointerHandler() = default;
    virtual void OnPointerDown() {}
    virtual void OnPointerUp() {}
};

}  // namespace sky
