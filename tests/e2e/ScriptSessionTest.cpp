/*
 * Runs short text scripts against a GameSession started on the ScriptFixture scene and checks both
 * the verdict and the wording of failures. The fixture registers a counting component by name and
 * then builds the session. Presses raise a stored count, and the expect steps read it back from
 * the preference file. The last test feeds the parser alone, without a session.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "app/GameSession.h"
#include "app/ScriptRunner.h"
#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/Registry.h"
#include "engine/platform/PreferenceStore.h"

using namespace sky;

namespace {

class ClickCounter : public Component {
public:
    // Adds to the stored count, so two presses of 2 give 4. It saves at once because expect pref
    // looks at the file, not at memory.
    void OnAdd(int n) {
        int v = engine().prefs().GetInt("clicks", 0) + n;
        engine().prefs().SetInt("clicks", v);
        engine().prefs().Save();
    }
    static void Reflect(TypeBuilder<ClickCounter>& t) { t.Handler("OnAdd", &ClickCounter::OnAdd); }
};

struct ScriptSessionTest : ::testing::Test {
    // The fixture is constructed before the test body runs, so the name is registered before Start
    // loads the scene.
    ScriptSessionTest() { ComponentRegistry::Global().Add<ClickCounter>("ClickCounter"); }
    std::unique_ptr<GameSession> Session() {
        SessionOptions o;
        o.assetsDir = SKYBUS_TEST_FIXTURES "/assets";
        auto s = std::make_unique<GameSession>(o);
        EXPECT_TRUE(s->ok()) << s->error();
        EXPECT_TRUE(s->Start("ScriptFixture")) << s->error();
        return s;
    }
};

}  // namespace

TEST_F(ScriptSessionTest, PressWaitAndExpectThroughThePointer) {
    auto s = Session();
    std::string failure;
    EXPECT_TRUE(s->RunScript(R"(
        press ClickCounter.OnAdd(2)
        wait 0.5
        press OnAdd(2)            # the component name is optional
        expect pref clicks 4
        press @Canvas/Hide
        expect active Canvas/Add false
        expect scene ScriptFixture
    )", 30, &failure)) << failure;
}

TEST_F(ScriptSessionTest, FailingStepsNameTheLineAndTheReason) {
    struct Case {
        const char* script;
        const char* reason;
    };
    const Case cases[] = {
        {"wait 0.1\npress OnNothing", "line 2: press OnNothing: no visible, interactable button is bound to OnNothing"},
        {"press OnAdd(5)", "(1 bound but hidden or not interactable)"},
        {"expect pref clicks 1", "\"clicks\" is not stored"},
        {"expect scene MainMenu", "the active scene is \"ScriptFixture\""},
        {"expect active Canvas/Nope true", "no object at \"Canvas/Nope\""},
        {"waitfor scene Elsewhere 0.5", "still not so after 0.5 s"},
    };
    for (const Case& c : cases) {
        // A new session per case gives each script the scene in its starting state; the pref case
        // relies on clicks never having been stored.
        auto s = Session();
        std::string failure;
        EXPECT_FALSE(s->RunScript(c.script, 30, &failure)) << c.script;
        EXPECT_NE(failure.find(c.reason), std::string::npos) << c.script << " -> " << failure;
    }
}

// What a script checks is what a restart would find, never the game's memory alone.
TEST_F(ScriptSessionTest, ExpectPrefReadsTheFileAndSaysWhatIsNotYetSaved) {
    auto s = Session();
    PreferenceStore& prefs = s->engine().prefs();
    // Set in memory with no Save, so the script must fail although the game would already read
    // 600.
    prefs.SetInt("Curreny", 600);
    std::string failure;
    EXPECT_FALSE(s->RunScript("expect pref Curreny 600", 30, &failure));
    EXPECT_NE(failure.find("\"Curreny\" is not yet saved"), std::string::npos) << failure;

    ASSERT_TRUE(prefs.Save());
    EXPECT_TRUE(s->RunScript("expect pref Curreny 600", 30, &failure)) << failure;
    // Another program changes the file under the game: the script sees the file.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((s->dataDir() / kPreferenceFileName).c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "UPDATE prefs SET value = 5 WHERE key = 'Curreny'", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    EXPECT_FALSE(s->RunScript("expect pref Curreny 600", 30, &failure));
    // Memory was last set to 600, so a failure that quotes 5 proves the value came from the file.
    EXPECT_NE(failure.find("\"Curreny\" holds 5"), std::string::npos) << failure;
}

TEST(ScriptParseTest, RejectsMalformedLinesWithTheirNumber) {
    const char* bad[] = {"wait", "wait -1", "key A sideways", "key Retrun down", "pointer drag 1 x 1", "ad skip", "expect colour red", "jump"};
    for (const char* line : bad) {
        std::string err;
        // The comment put in front makes the bad line number 2, which shows that comment lines are
        // counted too.
        EXPECT_FALSE(ParseScript(std::string("# comment\n") + line, &err)) << line;
        EXPECT_EQ(err.rfind("line 2: ", 0), 0u) << err;
    }
    std::string err;
    auto ok = ParseScript("wait 1 # trailing comment\n\nquit\n", &err);
    ASSERT_TRUE(ok) << err;
    // The blank line and the trailing comment add no steps, leaving wait and quit.
    EXPECT_EQ(ok->size(), 2u);
}
