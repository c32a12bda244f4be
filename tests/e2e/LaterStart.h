#pragma once
// The real game, headless, from a later start: consent given and whatever progress a test stores
// first, up to the home page, driven by scripts through the pointer as a player would.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "app/GameSession.h"
#include "engine/core/Engine.h"
#include "engine/platform/PreferenceStore.h"
#include "support/TempDir.h"

namespace sky::test {

struct LaterStartTest : ::testing::Test {
    TempDir data{"e2e"};
    std::unique_ptr<GameSession> session;

    void Start(const std::map<std::string, int>& ints = {}, const std::map<std::string, float>& floats = {},
               SessionOptions o = {}) {
        {
            std::string err;
            auto store = OpenPreferenceStore(data.path(), &err);
            ASSERT_TRUE(store) << err;
            store->SetString("Gdpr", "ShowRelevant");
            store->SetInt("OneTime", 1);
            for (const auto& [k, v] : ints) store->SetInt(k, v);
            for (const auto& [k, v] : floats) store->SetFloat(k, v);
            ASSERT_TRUE(store->Save());
        }
        o.dataDir = data.path();
        session = std::make_unique<GameSession>(o);
        ASSERT_TRUE(session->ok()) << session->error();
        ASSERT_TRUE(session->Start("Loading")) << session->error();
        Run("waitfor scene MainMenu 15\nwait 1.5");
    }
    Engine& engine() { return session->engine(); }
    void Run(const std::string& script) {
        std::string failure;
        ASSERT_TRUE(session->RunScript(script, 120.0, &failure)) << failure;
    }
};

}  // namespace sky::test
