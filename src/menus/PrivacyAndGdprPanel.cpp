/*
 * Shows and hides the consent panel, records the player's answer and opens the policy page. An
 * answer passes through preferences first, then to the ads manager, and closes the panel last.
 */
#include "menus/PrivacyAndGdprPanel.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/platform/Application.h"
#include "engine/platform/PreferenceStore.h"
#include "menus/LoadingGame.h"
#include "services/AdsManager.h"

namespace sky {

void PrivacyAndGdprPanel::Reflect(TypeBuilder<PrivacyAndGdprPanel>& t) {
    t.Field("PrivacyAndGdprPanelObj", &PrivacyAndGdprPanel::PrivacyAndGdprPanelObj);
    t.Handler("OpenPrivacyPanel", &PrivacyAndGdprPanel::OpenPrivacyPanel)
        .Handler("ClosePrivacyPanel", &PrivacyAndGdprPanel::ClosePrivacyPanel)
        .Handler("RelevantOrIrrelevantAds", &PrivacyAndGdprPanel::RelevantOrIrrelevantAds)
        .Handler("OpenPrivacyPolicy", &PrivacyAndGdprPanel::OpenPrivacyPolicy);
}

void PrivacyAndGdprPanel::OpenPrivacyPanel() {
    if (GameObject* panel = PrivacyAndGdprPanelObj.get()) panel->SetActive(true);
}

void PrivacyAndGdprPanel::ClosePrivacyPanel() {
    if (GameObject* panel = PrivacyAndGdprPanelObj.get()) panel->transform().localScale = glm::vec3(0.0f);
}

// The answer is turned into its stored form by LoadingGame::ConsentValue and kept under
// LoadingGame's own key, so both screens share one setting.
void PrivacyAndGdprPanel::RelevantOrIrrelevantAds(const std::string& relevantorirrelevant) {
    engine().prefs().SetString(LoadingGame::GDPR_KEY, LoadingGame::ConsentValue(relevantorirrelevant));
    // The player's answer is on disk at once, whatever ends the game next.
    engine().prefs().Save();
    // Runs after the new value is stored, so a reload that reads the preference finds the new
    // answer. Without an ads manager in the scene only the preference changes.
    if (auto* ads = engine().FindObjectOfType<AdsManager>()) ads->ReloadForConsent();
    ClosePrivacyPanel();
}

void PrivacyAndGdprPanel::OpenPrivacyPolicy() {
    engine().application().OpenURL(engine().prefs().GetString(LoadingGame::PRIVACY_LINK_KEY));
}

}  // namespace sky
