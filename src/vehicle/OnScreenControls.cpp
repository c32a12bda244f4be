/*
 * Loads and saves the player's choice of when the on-screen controls show, and combines it with a
 * game-wide touch flag, which starts false, to decide whether they show now.
 */
#include "vehicle/OnScreenControls.h"

#include "engine/platform/PreferenceStore.h"

namespace sky {

namespace {
bool g_touch = false;
}

OnScreenControlsMode LoadOnScreenControlsMode(const PreferenceStore& prefs) {
    int v = prefs.GetInt(kOnScreenControlsKey, 0);
    if (v == 1) return OnScreenControlsMode::Always;
    if (v == 2) return OnScreenControlsMode::Never;
    return OnScreenControlsMode::Automatic;
}

void StoreOnScreenControlsMode(PreferenceStore& prefs, OnScreenControlsMode mode) {
    // The enum's numbers are the stored format, so they must keep matching the 1 and 2 tested when
    // loading.
    prefs.SetInt(kOnScreenControlsKey, static_cast<int>(mode));
    prefs.Save();
}

bool OnScreenControlsShown(OnScreenControlsMode mode, bool touchInUse) {
    switch (mode) {
        case OnScreenControlsMode::Always: return true;
        case OnScreenControlsMode::Never: return false;
        case OnScreenControlsMode::Automatic: return touchInUse;
    }
    return touchInUse;
}

bool TouchInUse() { return g_touch; }
void SetTouchInUse(bool on) { g_touch = on; }

}  // namespace sky
