#pragma once
// Boots the real game headless (real assets, a temporary data folder) and presses buttons through
// the pointer, the way a player does.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "app/GameSession.h"
#include "core/GameManager.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/ui/Text.h"
#include "menus/MainMenu.h"

namespace sky::test {

class MenuSession : public ::testing::Test {
protected:
    using Seed = std::function<void(PreferenceStore&)>;

    // Opens the start-up scene on a store prepared by `seed` and runs its first frame.
    void Boot(const Seed& seed = {}) {
        session = std::make_unique<GameSession>();
        ASSERT_TRUE(session->ok()) << session->error();
        if (seed) seed(engine().prefs());
        ASSERT_TRUE(session->Start("Loading")) << session->error();
        session->Frames(1);
    }

    // A later start: the consent was asked before, so the menu opens 5 s in. Then the showroom's
    // first fill (0.1 s after the menu's first frame) has run too.
    void BootToMenu(const Seed& seed = {}) {
        Boot([&](PreferenceStore& p) {
            p.SetInt("OneTime", 1);
            if (seed) seed(p);
        });
        if (HasFatalFailure()) return;
        session->RunFor(5.1);
        ASSERT_EQ(engine().activeSceneName(), "MainMenu");
        session->RunFor(0.2);
        ASSERT_NE(menu(), nullptr);
    }

    // Clicks, through the pointer, the one visible and interactable button that `what` names.
    void Press(const std::string& what) {
        std::string failure;
        ASSERT_TRUE(session->RunScript("press " + what, 10.0, &failure)) << failure;
    }

    Engine& engine() { return session->engine(); }
    GameObject* Obj(const std::string& path) { return engine().FindPath(path); }
    bool Active(const std::string& path) {
        GameObject* o = Obj(path);
        return o && o->activeInHierarchy();
    }
    float LocalX(const std::string& path) { return Obj(path)->transform().localPosition.x; }
    float LocalY(const std::string& path) { return Obj(path)->transform().localPosition.y; }
    std::string TextAt(const std::string& path) {
        GameObject* o = Obj(path);
        Text* t = o ? o->GetComponent<Text>() : nullptr;
        return t ? t->text : "<no text at " + path + ">";
    }
    MainMenu* menu() { return MainMenu::Instance.get(); }
    GameManager* gm() { return GameManager::Instance(); }
    PreferenceStore& prefs() { return engine().prefs(); }

    std::unique_ptr<GameSession> session;
};

inline const std::string kCanvas = "MenuCanvas";

}  // namespace sky::test
