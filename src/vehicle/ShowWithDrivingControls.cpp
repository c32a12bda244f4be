/*
 * Each frame it looks up the driving controls, cached after the first find, and switches its
 * direct children on or off when the controls' visibility changes; with no controls found, they
 * are hidden.
 */
#include "vehicle/ShowWithDrivingControls.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "vehicle/DrivingControls.h"

namespace sky {

void ShowWithDrivingControls::Reflect(TypeBuilder<ShowWithDrivingControls>& t) {
    t.Field("controls", &ShowWithDrivingControls::controls);
}

DrivingControls* ShowWithDrivingControls::Controls() {
    if (DrivingControls* c = controls.get()) return c;
    if (!found_) found_ = Ref<DrivingControls>(engine().FindObjectOfType<DrivingControls>());
    return found_.get();
}

void ShowWithDrivingControls::Show(bool on) {
    for (int i = 0; i < gameObject().childCount(); ++i) gameObject().child(i)->SetActive(on);
    shown_ = on;
    applied_ = true;
}

void ShowWithDrivingControls::LateUpdate() {
    DrivingControls* c = Controls();
    const bool on = c && c->isActiveAndEnabled() && c->controlsShown();
    // applied_ forces the first pass through, because the children's starting state is not known.
    if (!applied_ || on != shown_) Show(on);
}

}  // namespace sky
