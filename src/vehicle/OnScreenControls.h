#pragma once

namespace sky {

class PreferenceStore;

// When the on-screen pedals and steering show. Automatic shows them once the player drives by
// touch and hides them again while the keyboard or a controller drives; the other two are the
// player's fixed choice in the settings.
enum class OnScreenControlsMode { Automatic = 0, Always = 1, Never = 2 };

// The stored choice, under a key of its own; anything unreadable counts as Automatic.
inline constexpr const char* kOnScreenControlsKey = "OnScreenControls";
OnScreenControlsMode LoadOnScreenControlsMode(const PreferenceStore& prefs);
void StoreOnScreenControlsMode(PreferenceStore& prefs, OnScreenControlsMode mode);

bool OnScreenControlsShown(OnScreenControlsMode mode, bool touchInUse);

// Whether touch is how the player drives now. One for the whole game, like the control style: a
// player who drove level 3 by touch finds the controls on level 4 too. Not stored.
bool TouchInUse();
void SetTouchInUse(bool on);

}  // namespace sky
