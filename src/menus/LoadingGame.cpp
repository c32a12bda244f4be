#include "menus/LoadingGame.h"

#include "core/SoundManager.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/platform/Application.h"
#include "engine/platform/PreferenceStore.h"
#include "services/AdsManager.h"

namespace sky {

void LoadingGame::Reflect(TypeBuilder<LoadingGame>& t) {
    t.Field("GdprPanel", &LoadingGame::GdprPanel)
        .Field("gdprinstructionsholder", &LoadingGame::gdprinstructionsholder)
        .Field("thankyou", &LoadingGame::thankyou)
        .Field("AdPanel", &LoadingGame::AdPanel)
        .Field("PrivacyLink", &LoadingGame::PrivacyLink);
    t.Handler("RelevantOrIrrelevantAds", &LoadingGame::RelevantOrIrrelevantAds)
        .Handler("OpenPrivacyPolicy", &LoadingGame::OpenPrivacyPolicy)
        .Handler("OpenScene", &LoadingGame::OpenScene);
}

const char* LoadingGame::ConsentValue(const std::string& choice) {
    return choice == SHOW_RELEVANT ? SHOW_RELEVANT : SHOW_IRRELEVANT;
}

namespace {
void SetActive(const Ref<GameObject>& obj, bool active) {
    if (GameObject* o = obj.get()) o->SetActive(active);
}
}  // namespace

void LoadingGame::Awake() {
    // The garage button leaves a level that may have been paused or in slow motion.
    engine().time().SetTimeScale(1.0f);

    PreferenceStore& prefs = engine().prefs();
    if (!prefs.HasKey(GDPR_KEY)) prefs.SetString(GDPR_KEY, SHOW_RELEVANT);
    if (!prefs.HasKey(ONE_TIME_KEY)) prefs.SetInt(ONE_TIME_KEY, 0);
    if (!prefs.HasKey(PRIVACY_LINK_KEY)) prefs.SetString(PRIVACY_LINK_KEY, PrivacyLink);

    if (prefs.GetInt(ONE_TIME_KEY, 0) != 0) {
        SetActive(GdprPanel, false);
        StartCoroutine(LoadingMain());
        return;
    }
    SetActive(GdprPanel, true);
    SetActive(gdprinstructionsholder, true);
    // "OneTime" is marked by the answer, not here: a player who quits with the question on
    // screen is asked again at the next start, and until then every advert is non-personalised.
}

void LoadingGame::RelevantOrIrrelevantAds(const std::string& relevantorirrelevant) {
    if (SoundManager* sound = SoundManager::Instance()) sound->PlayButtonClickSound();
    PreferenceStore& prefs = engine().prefs();
    prefs.SetString(GDPR_KEY, ConsentValue(relevantorirrelevant));
    prefs.SetInt(ONE_TIME_KEY, 1);
    // The player's answer is on disk at once, whatever ends the game next.
    prefs.Save();
    if (auto* ads = engine().FindObjectOfType<AdsManager>()) ads->ReloadForConsent();
    SetActive(gdprinstructionsholder, false);
    SetActive(thankyou, true);
    StartCoroutine(LoadingMain());
}

Task LoadingGame::LoadingMain() {
    SetActive(GdprPanel, false);
    co_await Wait(2.0);
    SetActive(AdPanel, true);
    co_await Wait(1.0);
    co_await Wait(2.0);
    SetActive(AdPanel, false);
    engine().LoadScene("MainMenu");
}

void LoadingGame::OpenPrivacyPolicy() {
    if (SoundManager* sound = SoundManager::Instance()) sound->PlayButtonClickSound();
    engine().application().OpenURL(PrivacyLink);
}

void LoadingGame::OpenScene() {
    // No scene of this name ships; the engine logs the unknown name and the screen carries on.
    engine().LoadScene("LoadingMain");
}

}  // namespace sky
