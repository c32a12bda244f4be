/*
 * Checks sharing, store links and the single-instance rule of the share service. Sharing is
 * observed through a fake Java bridge whose classes and objects all write to one log, so the order
 * of steps across them can be compared as a whole. Store links are caught by replacing the
 * application's opener with one that records each address. The remaining tests look at which
 * instance survives when there are several, or none to begin with.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/platform/Application.h"
#include "engine/platform/JavaBridge.h"
#include "services/FeedbackMoreGamesGenericShareManager.h"
#include "ServicesTestSupport.h"

using namespace sky;
using namespace sky::servicestest;

namespace {

// A Java bridge that writes down every step as one line, so the test sees the exact order.
struct CallLog {
    // Oldest first. The test and the fakes share ownership, so the log can be read whatever
    // happens to the bridge.
    std::vector<std::string> lines;
};

class FakeObject : public java::ObjectImpl {
public:
    FakeObject(std::shared_ptr<CallLog> log, std::string name) : log_(std::move(log)), name_(std::move(name)) {}
    std::string className() const override { return name_; }
    std::string Describe() const override { return name_; }
    // Logs the call as written in code, so setType with one argument becomes
    // "intent.setType(text/plain)". The result is an empty object, so the caller has to keep using
    // the intent it created.
    java::Object Call(std::string_view method, const std::vector<java::Arg>& args) override {
        std::string line = name_ + "." + std::string(method) + "(";
        for (size_t i = 0; i < args.size(); ++i) line += (i ? ", " : "") + args[i].Describe();
        log_->lines.push_back(line + ")");
        return {};
    }

private:
    std::shared_ptr<CallLog> log_;
    std::string name_;
};

class FakeClass : public java::ClassImpl {
public:
    explicit FakeClass(std::shared_ptr<CallLog> log) : log_(std::move(log)) {}
    std::string name() const override { return "Intent"; }
    std::string GetStaticString(std::string_view field) override {
        log_->lines.push_back("static " + std::string(field));
        // The angle brackets show in later lines that a value was read from the static field:
        // "<ACTION_SEND>" can't be confused with a literal typed into the service.
        return "<" + std::string(field) + ">";
    }

private:
    std::shared_ptr<CallLog> log_;
};

class FakeBridge : public java::Bridge {
public:
    explicit FakeBridge(std::shared_ptr<CallLog> log) : log_(std::move(log)) {}
    java::Class FindClass(std::string_view name) override {
        log_->lines.push_back("class " + std::string(name));
        return java::Class(std::make_shared<FakeClass>(log_));
    }
    // Constructor arguments are not logged, and the object is called "intent" whatever class was
    // asked for.
    java::Object NewObject(std::string_view name, std::vector<java::Arg>) override {
        log_->lines.push_back("new " + std::string(name));
        return java::Object(std::make_shared<FakeObject>(log_, "intent"));
    }
    java::Object CurrentActivity() override {
        log_->lines.push_back("activity");
        return java::Object(std::make_shared<FakeObject>(log_, "activity"));
    }

private:
    std::shared_ptr<CallLog> log_;
};

struct ShareManagerTest : ServicesTest {
    std::vector<std::string> opened;
    FeedbackMoreGamesGenericShareManager* Create() {
        // Replaces the opener that the base fixture installed, which ignores addresses. It
        // captures the fixture, so it must not be called after the test ends.
        engine.application().SetOpener([this](const std::string& url) { opened.push_back(url); });
        return engine.CreateObject("Share")->AddComponent<FeedbackMoreGamesGenericShareManager>();
    }
};

TEST_F(ShareManagerTest, ShareBuildsThePlainTextIntentInOrder) {
    auto log = std::make_shared<CallLog>();
    // The engine takes the bridge over, so the test keeps its own hold on the log.
    // GameTitleAndroid is left alone below, which is why the expected lines hold its default text.
    engine.SetJavaBridge(std::make_unique<FakeBridge>(log));
    auto* share = Create();
    share->GameSubjectAndroid = "Skybus";
    share->GameMessageToShareAndroid = "Drive the sky https://example.com/skybus";
    share->OpenShareIt();
    const std::vector<std::string> expected = {
        "class android.content.Intent",
        "new android.content.Intent",
        "static ACTION_SEND",
        "intent.setAction(<ACTION_SEND>)",
        "intent.setType(text/plain)",
        "static EXTRA_SUBJECT",
        "intent.putExtra(<EXTRA_SUBJECT>, Skybus)",
        "static EXTRA_TITLE",
        "intent.putExtra(<EXTRA_TITLE>, 'Game Title' Here For Generic Share)",
        "static EXTRA_TEXT",
        "intent.putExtra(<EXTRA_TEXT>, Drive the sky https://example.com/skybus)",
        "activity",
        "activity.startActivity(intent)",
    };
    EXPECT_EQ(log->lines, expected);
}

TEST_F(ShareManagerTest, DesktopShareHandsOverTheDefaultTexts) {
    auto* share = Create();
    share->OpenShareIt();
    // No fake is installed here, so the engine's own bridge must be the desktop one; any other
    // type makes the cast null and stops the test.
    auto* desktop = dynamic_cast<java::DesktopBridge*>(&engine.javaBridge());
    ASSERT_NE(desktop, nullptr);
    EXPECT_EQ(desktop->lastSharedText(), "Message + Game Link");
    std::string calls;
    // Joined into one string so the search doesn't depend on which call carried the text, and a
    // failure prints them all.
    for (auto& c : desktop->calls()) calls += c + "\n";
    EXPECT_NE(calls.find("'Game Subject' For Generic Share"), std::string::npos) << calls;
    EXPECT_NE(calls.find("'Game Title' Here For Generic Share"), std::string::npos) << calls;
}

TEST_F(ShareManagerTest, StoreLinksOpenOnlyWebAddresses) {
    auto* share = Create();
    // Copied now because the field is overwritten before the addresses are compared.
    const std::string developerPage = share->DeveloperPageLinkAndroid;
    share->FeedbackAndroidPackageName = "com.skybus.game";
    share->OpenFeedback();
    share->OpenMoreGames();
    // Not a web address, so this call opens nothing: four calls leave three entries.
    share->DeveloperPageLinkAndroid = "file:///etc/passwd";
    share->OpenMoreGames();
    // An empty package name still opens the store, with the bare prefix as the address.
    share->FeedbackAndroidPackageName.clear();
    share->OpenFeedback();
    EXPECT_EQ(opened, (std::vector<std::string>{
                          std::string(FeedbackMoreGamesGenericShareManager::STORE_DETAILS_PREFIX) + "com.skybus.game",
                          developerPage,
                          FeedbackMoreGamesGenericShareManager::STORE_DETAILS_PREFIX,
                      }));
}

TEST_F(ShareManagerTest, OneServiceSurvivesAndLaterCopiesRemoveThemselves) {
    auto* first = Create();
    first->GameTitleAndroid = "Skybus";
    // A Ref reads as false once its component is destroyed, where a plain pointer would be left
    // dangling.
    Ref<FeedbackMoreGamesGenericShareManager> copy =
        engine.CreateObject("Share copy")->AddComponent<FeedbackMoreGamesGenericShareManager>();
    engine.Frame(1 / 60.0);
    EXPECT_FALSE(copy);
    // The first service must also outlive a scene change with its edited title intact, not be
    // replaced by a new one with default texts.
    LoadScene("MainMenu");
    EXPECT_EQ(FeedbackMoreGamesGenericShareManager::Instance(), first);
    EXPECT_EQ(first->GameTitleAndroid, "Skybus");
}

TEST_F(ShareManagerTest, InstanceMakesABareServiceWhenNoneExists) {
    // Nothing was created beforehand, so this call builds the object itself, names it after the
    // class and leaves the fields at their defaults.
    auto* share = FeedbackMoreGamesGenericShareManager::Instance();
    ASSERT_NE(share, nullptr);
    EXPECT_EQ(share->gameObject().name, "FeedbackMoreGamesGenericShareManager");
    EXPECT_TRUE(share->FeedbackAndroidPackageName.empty());
    EXPECT_EQ(share->GameMessageToShareAndroid, "Message + Game Link");
}

}  // namespace
