/*
 * Scene text goes in as JSON, and the tests check either the objects that come out or the error
 * message that explains why none did. Loading a text builds roots that the caller owns; they join
 * the engine once they are handed to Adopt. Loading by scene name runs through the engine itself,
 * at once with LoadSceneNow or at the end of a frame with LoadScene. Two small components give the
 * scenes something to bind: one carries fields and click handlers, the other a static reference
 * that outlives a scene. That reference is shared by the whole process, so the test that uses it
 * clears it before and after.
 */
#include <gtest/gtest.h>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/Registry.h"
#include "engine/platform/Log.h"
#include "engine/scene/SceneLoader.h"
#include "support/TempDir.h"

#include <chrono>
#include <filesystem>
#include <fstream>

using namespace sky;

namespace {

// Gives the loader one member for each field kind the scenes below set. The strings passed to
// Field and Handler are the keys and handler names the JSON must use, so renaming one here breaks
// the scene texts and the expected error messages.
class Widget : public Component {
public:
    bool flag = false;
    int count = 0;
    float speed = 0;
    std::string label;
    glm::vec3 offset{0};
    Color tint;
    Ref<GameObject> other;
    Ref<Widget> peer;
    std::vector<Ref<GameObject>> items;
    std::vector<ClickBinding> onClick;
    // Starts at a value no scene passes, so a handler that was never called cannot look like one
    // that received its argument.
    int lastArg = -1;
    std::string lastText;
    void OnPick(int i) { lastArg = i; }
    void OnName(const std::string& s) { lastText = s; }
    static void Reflect(TypeBuilder<Widget>& t) {
        t.Field("flag", &Widget::flag)
            .Field("count", &Widget::count)
            .Field("speed", &Widget::speed)
            .Field("label", &Widget::label)
            .Field("offset", &Widget::offset)
            .Field("tint", &Widget::tint)
            .Field("other", &Widget::other)
            .Field("peer", &Widget::peer)
            .Field("items", &Widget::items)
            .Field("onClick", &Widget::onClick)
            .Handler("OnPick", &Widget::OnPick)
            .Handler("OnName", &Widget::OnName);
    }
};

// A service in the game's style: the first copy survives scene loads, later copies remove themselves.
class Keeper : public Component {
public:
    // Static, so it is shared by all engines and tests in the process and is not reset when a
    // fixture goes away.
    static inline Ref<Keeper> instance;
    std::string label;
    int starts = 0;
    void Awake() override {
        // The first copy to wake claims the reference and marks its object to outlast scene loads.
        // A later copy finds the reference set to another component and takes the other branch.
        // The comparison with this keeps the holder from destroying itself should Awake meet its
        // own reference.
        if (!instance) {
            instance = this;
            gameObject().DontDestroyOnLoad();
        } else if (instance.get() != this) {
            // Removes the whole game object, not just this component, so no empty "Service" root
            // is left to be counted.
            engine().Destroy(&gameObject());
        }
    }
    // Counts starts so that a test can tell a component that lived through a scene load from one
    // that was started again.
    void Start() override { ++starts; }
    static void Reflect(TypeBuilder<Keeper>& t) { t.Field("label", &Keeper::label); }
};

struct SceneLoaderTest : ::testing::Test {
    // Members are initialised before this body runs, so the engine already exists here, but no
    // scene has been loaded and both type names are known in time. The registry is global while
    // the fixture is built anew for each test, so the same names are added repeatedly within one
    // process.
    SceneLoaderTest() {
        ComponentRegistry::Global().Add<Widget>("Widget");
        ComponentRegistry::Global().Add<Keeper>("Keeper");
    }
    // The first option is the folder that scene and prefab names are looked up in, which is where
    // "prefabs/box" and the named scenes below come from.
    Engine engine{EngineOptions{SKYBUS_TEST_FIXTURES "/assets", {}, true}};
    // Returns the roots without adopting them, or an empty optional with the reason in err. The
    // name "test.json" is what the expected messages start with; no such file is read.
    std::optional<SceneLoader::Roots> Load(const std::string& text, std::string* err) {
        SceneLoader loader(engine);
        return loader.LoadSceneText(text, "test.json", err);
    }
};

}  // namespace

// Object A refers to B and B/C before the text has defined them, so references can be resolved
// only after the whole scene is built.
TEST_F(SceneLoaderTest, BindsEveryFieldKindAndResolvesPaths) {
    std::string err;
    auto roots = Load(R"({"objects": [
      {"name": "A", "position": [1, 2, 3], "components": [
        {"type": "Widget", "flag": true, "count": 7, "speed": 2.5, "label": "hi", "offset": [1, 0, 0],
         "tint": "#FF000080", "other": "B/C", "peer": "B", "items": ["B", "B/C"],
         "onClick": [{"target": "B", "component": "Widget", "handler": "OnPick", "arg": 3},
                     {"target": "B/C", "component": "GameObject", "handler": "SetActive", "arg": false}]}]},
      {"name": "B", "components": [{"type": "Widget"}], "children": [{"name": "C"}]}
    ]})", &err);
    ASSERT_TRUE(roots) << err;
    // The raw pointers are taken before the roots are moved into the engine. The move hands over
    // ownership but leaves the objects where they are, so a and b stay valid while the entries in
    // roots become empty.
    GameObject* a = (*roots)[0].get();
    GameObject* b = (*roots)[1].get();
    engine.Adopt(std::move((*roots)[0]));
    engine.Adopt(std::move((*roots)[1]));
    auto* w = a->GetComponent<Widget>();
    EXPECT_TRUE(w->flag);
    EXPECT_EQ(w->count, 7);
    EXPECT_FLOAT_EQ(w->speed, 2.5f);
    EXPECT_EQ(w->label, "hi");
    // The last two hex digits are the alpha: 80 is 128, so 128/255 or about 0.502.
    EXPECT_NEAR(w->tint.a, 128 / 255.0f, 1e-6);
    // The scene path "B/C" begins with a root's name, while Find("C") starts below B; both must
    // reach the same object.
    EXPECT_EQ(w->other.get(), b->Find("C"));
    // The text names just an object, but the field refers to a Widget, so the loader has to pick
    // that component on B.
    EXPECT_EQ(w->peer.get(), b->GetComponent<Widget>());
    ASSERT_EQ(w->items.size(), 2u);
    EXPECT_EQ(a->transform().localPosition.z, 3.0f);
    // Runs both bindings: the first passes 3 to B's Widget, the second switches C off. The second
    // names "GameObject" as its component, which addresses the object itself.
    for (auto& c : w->onClick) c.Invoke();
    EXPECT_EQ(b->GetComponent<Widget>()->lastArg, 3);
    EXPECT_FALSE(b->Find("C")->activeSelf());
    EXPECT_EQ(w->onClick[0].Describe(), "Widget.OnPick(3)");
}

TEST_F(SceneLoaderTest, PrefabInstanceWithOverrides) {
    std::string err;
    auto roots = Load(R"({"objects": [
      {"name": "Level", "prefab": "prefabs/box", "active": false,
       "overrides": {"Lid": {"active": false, "components": [{"type": "Widget", "count": 9}]}}}]})", &err);
    ASSERT_TRUE(roots) << err;
    // Nothing is adopted in this test, so roots must stay alive for as long as lvl and lid are
    // used.
    GameObject* lvl = (*roots)[0].get();
    // The name given by the scene wins over the one in the prefab, and the override key "Lid" is a
    // path below that renamed root.
    EXPECT_EQ(lvl->name, "Level");
    EXPECT_FALSE(lvl->activeSelf());
    GameObject* lid = lvl->Find("Lid");
    ASSERT_NE(lid, nullptr);
    EXPECT_FALSE(lid->activeSelf());
    EXPECT_EQ(lid->GetComponent<Widget>()->count, 9);
    // A reference inside the prefab resolves from the prefab's own root.
    EXPECT_EQ(lvl->GetComponent<Widget>()->other.get(), lid);
}

// A message gives the path from the root, so a fault in a child reads "A/B". Several cases differ
// from a valid scene in one detail, which keeps the expected message tied to a single cause.
TEST_F(SceneLoaderTest, ErrorsNameTheFileObjectAndField) {
    struct Case {
        const char* what;
        const char* scene;
        const char* message;
    };
    const Case cases[] = {
        {"unknown component", R"({"objects":[{"name":"A","components":[{"type":"Nope"}]}]})",
         "test.json: object \"A\": unknown component \"Nope\""},
        {"unknown field", R"({"objects":[{"name":"A","components":[{"type":"Widget","cnt":1}]}]})",
         "test.json: object \"A\": unknown field \"cnt\" of Widget"},
        {"wrong type", R"({"objects":[{"name":"A","children":[{"name":"B","components":[{"type":"Widget","count":"x"}]}]}]})",
         "test.json: object \"A/B\": Widget.count: expected int, got \"x\""},
        {"unknown path", R"({"objects":[{"name":"A","components":[{"type":"Widget","other":"Z/Y"}]}]})",
         "test.json: object \"A\": Widget.other: no object at path \"Z/Y\""},
        {"unknown handler", R"({"objects":[{"name":"A","components":[{"type":"Widget","onClick":[{"target":"A","component":"Widget","handler":"OnNothing"}]}]}]})",
         "test.json: object \"A\": Widget.onClick: unknown handler \"OnNothing\" of Widget"},
        {"handler argument", R"({"objects":[{"name":"A","components":[{"type":"Widget","onClick":[{"target":"A","component":"Widget","handler":"OnPick","arg":"one"}]}]}]})",
         "Widget.OnPick needs an integer argument"},
        {"target without the component", R"({"objects":[{"name":"A","components":[{"type":"Widget","onClick":[{"target":"B","component":"Widget","handler":"OnPick","arg":1}]}]},{"name":"B"}]})",
         "object \"B\" has no Widget"},
        {"duplicate name", R"({"objects":[{"name":"A","children":[{"name":"B"},{"name":"B"}]}]})",
         "test.json: object \"A/B\": duplicate object name \"B\" under \"A\""},
        {"broken JSON", R"({"objects":[{"name":"A")", "test.json: not valid JSON"},
        {"unknown object key", R"({"objects":[{"name":"A","colour":1}]})", "unknown key \"colour\""},
        {"missing prefab", R"({"objects":[{"name":"A","prefab":"prefabs/none"}]})", "prefab \"prefabs/none\" not found"},
        {"prefab path escaping", R"({"objects":[{"name":"A","prefab":"../secret"}]})", "bad prefab name"},
    };
    for (const Case& c : cases) {
        // Fresh for each case, so text left by an earlier failure cannot satisfy this one.
        std::string err;
        auto roots = Load(c.scene, &err);
        EXPECT_FALSE(roots) << c.what;
        // Searches for a part of the message, because some cases list just the piece that matters
        // and leave the file and object prefix open.
        EXPECT_NE(err.find(c.message), std::string::npos) << c.what << ": " << err;
    }
}

TEST_F(SceneLoaderTest, UnknownSceneIsLoggedAndCurrentSceneKeepsRunning) {
    // Created before the load is requested, so that the error logged during the frame is captured.
    LogCapture log;
    ASSERT_TRUE(engine.LoadSceneNow("Small"));
    EXPECT_EQ(engine.activeSceneName(), "Small");
    engine.LoadScene("NoSuchScene");
    // LoadScene merely queues the request; the failure happens while this frame runs, so without
    // it the checks below would prove nothing.
    engine.Frame(1 / 60.0);
    EXPECT_EQ(engine.activeSceneName(), "Small");
    EXPECT_NE(engine.FindPath("Holder"), nullptr);
    EXPECT_TRUE(log.Contains("cannot load scene \"NoSuchScene\""));
}

TEST_F(SceneLoaderTest, InstantiateClonesAndRemapsInnerReferences) {
    std::string err;
    auto roots = Load(R"({"objects":[{"name":"T","components":[{"type":"Widget","count":4,"other":"T/Kid"}],
                         "children":[{"name":"Kid"}]}]})", &err);
    ASSERT_TRUE(roots) << err;
    GameObject* t = engine.Adopt(std::move((*roots)[0]));
    // The path "T/Kid" was resolved when the text was loaded, so the original points at its own
    // Kid. A plain copy of that reference would still point there; the clone's must lead to the
    // Kid beneath the clone.
    GameObject* copy = engine.Instantiate(*t);
    auto* w = copy->GetComponent<Widget>();
    EXPECT_EQ(w->count, 4);
    EXPECT_EQ(w->other.get(), copy->Find("Kid"));
}

TEST_F(SceneLoaderTest, PersistentObjectsSurviveLoadsAndLaterCopiesRemoveThemselves) {
    // A reference left by an earlier test would make the first Keeper of this one take itself for
    // a later copy and remove its object.
    Keeper::instance.reset();
    ASSERT_TRUE(engine.LoadSceneNow("PersistA"));
    engine.Frame(1 / 60.0);
    Ref<Keeper> first = Keeper::instance;
    ASSERT_TRUE(first);
    // A Ref, unlike a raw pointer, turns false once its object is gone, so it can be tested after
    // the scene change.
    Ref<GameObject> local(engine.FindPath("Local"));
    engine.LoadScene("PersistB");  // happens at the end of this frame
    EXPECT_EQ(engine.activeSceneName(), "PersistA");
    engine.Frame(1 / 60.0);
    EXPECT_EQ(engine.activeSceneName(), "PersistB");
    // The checks on what has gone come after a further full frame in the new scene, not right
    // after the switch.
    engine.Frame(1 / 60.0);
    EXPECT_FALSE(local);
    EXPECT_NE(engine.FindPath("Other"), nullptr);
    ASSERT_TRUE(first);
    EXPECT_EQ(Keeper::instance.get(), first.get());
    // The label comes from the first scene, so it shows which copy survived; a count of one
    // service alone would not.
    EXPECT_EQ(first->label, "first");
    EXPECT_EQ(first->starts, 1);
    int services = 0;
    // The comparison adds 1 for a match and 0 otherwise.
    for (auto& r : engine.roots()) services += r->name == "Service";
    EXPECT_EQ(services, 1);
    Keeper::instance.reset();
}

namespace {

// Reserves the full length first, which matters for the inputs below: 5,000 copies of the
// 24-character opening text are 120,000 characters. n must not be negative, because the cast would
// turn it into an enormous size.
std::string Repeat(const std::string& s, int n) {
    std::string out;
    out.reserve(s.size() * static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

}  // namespace

// Files built to exhaust the stack or the memory fail quickly with the file, the object path
// and the limit; each stays far above what the game's own files need.
TEST_F(SceneLoaderTest, NestingObjectCountsAndQuotedValuesHaveLimits) {
    test::TempDir assets("loader-limits");
    std::filesystem::create_directories(assets.path() / "prefabs");
    // Eight prefabs, each including the next four times: 4^8 leaves from a few hundred bytes.
    for (int i = 0; i < 8; ++i) {
        // Collects four children named a to d, with a comma before each but the first. For i = 0
        // they all include prefabs/p1, and for i = 7 they include p8, which ends the chain.
        std::string kids;
        for (char c : std::string("abcd"))
            kids += std::string(kids.empty() ? "" : ",") + R"({"name":")" + c + R"(","prefab":"prefabs/p)" +
                    std::to_string(i + 1) + R"("})";
        // The stream is a temporary, so the file is closed at the end of the statement and
        // complete before a loader reads it.
        std::ofstream(assets.path() / "prefabs" / ("p" + std::to_string(i) + ".json"))
            << R"({"name":"P)" << i << R"(","children":[)" << kids << "]}";
    }
    // The chain ends in 4^8 = 65,536 leaves, above the limit of 50,000 objects.
    std::ofstream(assets.path() / "prefabs" / "p8.json") << R"({"name":"Leaf"})";
    Engine limited{EngineOptions{assets.path(), {}, true}};

    const std::string longName(100000, 'x');
    // The cases are sized to reach different limits. Each nested child adds an object and a list,
    // so 5,000 children are about 10,000 JSON levels: below the parser's 20,000, but far above the
    // 64 allowed for objects. A list 40 deep also parses and fails at the field's limit of 32,
    // while 100,000 brackets fail in the parser, which knows a line but no object yet.
    struct Case {
        const char* what;
        std::string scene;
        std::vector<std::string> message;
    } cases[] = {
        {"5,000 nested children",
         R"({"objects":[)" + Repeat(R"({"name":"n","children":[)", 5000) + R"({"name":"leaf"})" + Repeat("]}", 5000) + "]}",
         {"test.json: object \"n/n/n/n", "objects nest more than 64 levels deep"}},
        {"a list 40 deep in a field",
         R"({"objects":[{"name":"A","components":[{"type":"Widget","items":)" + Repeat("[", 40) + Repeat("]", 40) + "}]}]}",
         {"test.json: object \"A\": Widget.items: the value nests more than 32 lists deep"}},
        {"a list 100,000 deep",
         R"({"objects":[{"name":"A","components":[{"type":"Widget","items":)" + Repeat("[", 100000) + Repeat("]", 100000) +
             "}]}]}",
         {"test.json: line 1: values nest more than 20000 levels deep"}},
        {"prefabs that include each other four times over",
         R"({"objects":[{"name":"Root","prefab":"prefabs/p0"}]})",
         {"prefabs/p8.json: object \"Leaf\"", "the scene builds more than 50000 objects (prefabs included)"}},
        {"a 100 KB component name",
         R"({"objects":[{"name":"A","components":[{"type":")" + longName + R"("}]}]})",
         {"unknown component \"xxxx", "... (100000 bytes in all)"}},
    };
    for (const Case& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        std::string err;
        SceneLoader loader(limited);
        auto roots = loader.LoadSceneText(c.scene, "test.json", &err);
        EXPECT_FALSE(roots) << c.what;
        for (const std::string& m : c.message) EXPECT_NE(err.find(m), std::string::npos) << c.what << ": " << err.substr(0, 400);
        // The long component name must be shortened in the message; quoted whole it would take
        // 100,000 bytes.
        EXPECT_LT(err.size(), 2000u) << c.what << ": the message quotes too much";
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << c.what;
    }
}
