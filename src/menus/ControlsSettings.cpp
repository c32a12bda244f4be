/*
 * Handles the on-screen controls choice and the swap between the settings window and the controls
 * page. The stored preference is the only record of the choice: a click writes it, and ShowChoice
 * reads it back to light the matching glow, as it also does at start.
 */
#include "menus/ControlsSettings.h"

#include "core/SoundManager.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/platform/Log.h"
#include "vehicle/OnScreenControls.h"

namespace sky {

void ControlsSettings::Reflect(TypeBuilder<ControlsSettings>& t) {
    t.Field("AutomaticGlow", &ControlsSettings::AutomaticGlow)
        .Field("AlwaysGlow", &ControlsSettings::AlwaysGlow)
        .Field("NeverGlow", &ControlsSettings::NeverGlow)
        .Field("SettingsWindow", &ControlsSettings::SettingsWindow)
        .Field("ControlsPage", &ControlsSettings::ControlsPage);
    t.Handler("OnOnScreenControlsClick", &ControlsSettings::OnOnScreenControlsClick)
        .Handler("OnControlsPageClick", &ControlsSettings::OnControlsPageClick)
        .Handler("OnControlsPageBackClick", &ControlsSettings::OnControlsPageBackClick);
}

namespace {
// An unset reference is passed over, so a scene may leave out any of these objects.
void Show(const Ref<GameObject>& o, bool on) {
    if (GameObject* g = o.get()) g->SetActive(on);
}
void Click() {
    if (SoundManager* sm = SoundManager::Instance()) sm->PlayButtonClickSound();
}
}  // namespace

void ControlsSettings::Start() { ShowChoice(); }

void ControlsSettings::ShowChoice() {
    OnScreenControlsMode m = LoadOnScreenControlsMode(engine().prefs());
    Show(AutomaticGlow, m == OnScreenControlsMode::Automatic);
    Show(AlwaysGlow, m == OnScreenControlsMode::Always);
    Show(NeverGlow, m == OnScreenControlsMode::Never);
}

void ControlsSettings::OnOnScreenControlsClick(int mode) {
    Click();
    // Checked before the cast, which takes the number as it stands, so this range has to match the
    // enum's values. A 3 is logged and changes neither the stored choice nor the glows, though the
    // click has sounded.
    if (mode < 0 || mode > 2) {
        Log("ControlsSettings: no on-screen controls choice " + std::to_string(mode));
        return;
    }
    StoreOnScreenControlsMode(engine().prefs(), static_cast<OnScreenControlsMode>(mode));
    ShowChoice();
}

void ControlsSettings::OnControlsPageClick() {
    Click();
    // The window goes before the page comes, and the back button reverses it, so the two are not
    // shown together.
    Show(SettingsWindow, false);
    Show(ControlsPage, true);
}

void ControlsSettings::OnControlsPageBackClick() {
    Click();
    Show(ControlsPage, false);
    Show(SettingsWindow, true);
}

}  // namespace sky
