#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Registry.h"

namespace sky {

// The consent pop-up of a later scene: the player changes the advertising consent given on the
// start-up screen, or reads the privacy policy at the stored address.
class PrivacyAndGdprPanel : public Component {
public:
    Ref<GameObject> PrivacyAndGdprPanelObj;

    static void Reflect(TypeBuilder<PrivacyAndGdprPanel>& t);

    void OpenPrivacyPanel();
    // Shrinks rather than deactivates, so the main menu's scale-up can bring it back.
    void ClosePrivacyPanel();
    void RelevantOrIrrelevantAds(const std::string& relevantorirrelevant);
    void OpenPrivacyPolicy();
};

}  // namespace sky
