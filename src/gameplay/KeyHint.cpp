/*
 * Keeps a hint on screen for a few seconds, then fades it out through the alpha of its image and
 * child texts. Start decides whether it is wanted and records the starting colours, and Update
 * ages it by game time. Recording and fading both walk the image first and the texts after it, so
 * colours pair up by position.
 */
#include "gameplay/KeyHint.h"

#include <algorithm>

#include "core/GameManager.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "gameplay/LevelManager.h"

namespace sky {

void KeyHint::Reflect(TypeBuilder<KeyHint>& t) {
    t.Field("showSeconds", &KeyHint::showSeconds).Field("fadeSeconds", &KeyHint::fadeSeconds);
}

bool KeyHint::AnyLevelFinished() {
    GameManager* gm = GameManager::Instance();
    if (!gm) return false;
    for (const auto& level : gm->ImpossibleTracksLevelsDataList)
        if (level && level->EarnedStars > 0) return true;
    return false;
}

void KeyHint::Start() {
    LevelManager* lm = LevelManager::Instance.get();
    bool firstLevel = !lm || lm->SelectedLevel == 0;
    if (!firstLevel || AnyLevelFinished()) {
        opacity_ = 0.0f;
        gameObject().SetActive(false);
        return;
    }
    if (auto* img = gameObject().GetComponent<Image>()) colors_.push_back(img->color);
    std::vector<Text*> texts;
    gameObject().GetComponentsInChildren(texts, true);
    for (Text* t : texts) colors_.push_back(t->color);
}

// Each colour is taken from its recorded value before scaling, so calls do not compound: a
// recorded alpha of 0.8 becomes 0.4 at a = 0.5.
void KeyHint::SetOpacity(float a) {
    opacity_ = a;
    size_t i = 0;
    auto fade = [&](Color& c) {
        if (i >= colors_.size()) return;
        c = colors_[i++];
        c.a *= a;
    };
    if (auto* img = gameObject().GetComponent<Image>()) fade(img->color);
    std::vector<Text*> texts;
    gameObject().GetComponentsInChildren(texts, true);
    for (Text* t : texts) fade(t->color);
}

void KeyHint::Update() {
    shown_ += engine().time().deltaTime();
    // With 6 and 1.5 seconds, 6.75 seconds shown gives (7.5 - 6.75) / 1.5 = 0.5.
    float a = fadeSeconds > 0.0f ? std::clamp((showSeconds + fadeSeconds - shown_) / fadeSeconds, 0.0f, 1.0f)
                                 : (shown_ < showSeconds ? 1.0f : 0.0f);
    if (a != opacity_) SetOpacity(a);
    if (a <= 0.0f) gameObject().SetActive(false);
}

}  // namespace sky
