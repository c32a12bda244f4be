#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Registry.h"
#include "engine/time/Task.h"
#include "services/AdsManager.h"

namespace sky {

// The start-up screen of the "Loading" scene: seeds the consent, the first-start flag and the
// privacy address, asks for the advertising consent until the player has answered it once,
// then leads on to the main menu after a short covered wait. Coming back from the garage button
// only waits.
class LoadingGame : public Component {
public:
    static constexpr const char* GDPR_KEY = "Gdpr";
    static constexpr const char* ONE_TIME_KEY = AdsManager::CONSENT_ANSWERED_KEY;
    static constexpr const char* PRIVACY_LINK_KEY = "PrivacyLink";
    static constexpr const char* SHOW_RELEVANT = "ShowRelevant";
    static constexpr const char* SHOW_IRRELEVANT = "ShowIrrelevant";

    Ref<GameObject> GdprPanel;
    Ref<GameObject> gdprinstructionsholder;
    Ref<GameObject> thankyou;
    Ref<GameObject> AdPanel;
    std::string PrivacyLink = "https://skybus.example.com/privacy";

    static void Reflect(TypeBuilder<LoadingGame>& t);

    void Awake() override;

    void RelevantOrIrrelevantAds(const std::string& relevantorirrelevant);
    Task LoadingMain();
    void OpenPrivacyPolicy();
    void OpenScene();

    // The stored form of a consent choice: anything but the exact "ShowRelevant" asks for
    // non-personalised adverts, so a mistyped argument can never opt the player in.
    static const char* ConsentValue(const std::string& choice);
};

}  // namespace sky
