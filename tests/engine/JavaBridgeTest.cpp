/*
 * Checks the desktop bridge that answers the game's Android-style Java calls: it writes calls down
 * as lines of text, in order, and turns a filled-in send intent into a share when startActivity
 * receives it. A share is offered first to the application's share sheet. If there is none or it
 * declines, the text goes to the clipboard where one is set, and a notice appears on screen. Calls
 * the bridge has no model for are still recorded and logged, and are answered with an empty handle
 * or string.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "engine/core/Engine.h"
#include "engine/platform/Application.h"
#include "engine/platform/JavaBridge.h"
#include "engine/platform/Log.h"
#include "engine/render/Overlay.h"

using namespace sky;
using namespace sky::java;

namespace {

// The log capture comes first so that it is in place while the engine and bridge are built and
// torn down. The bridge takes the engine, so it is declared after it and destroyed before it. This
// bridge is separate from the one the engine makes for itself.
struct JavaBridgeTest : ::testing::Test {
    LogCapture log;
    Engine engine{EngineOptions{}};
    DesktopBridge bridge{engine};

    // The game's plain-text share, step by step as it does it.
    void Share(const std::string& subject, const std::string& title, const std::string& text) {
        Class intentClass = bridge.FindClass("android.content.Intent");
        Object intent = bridge.NewObject("android.content.Intent");
        intent.Call("setAction", {intentClass.GetStaticString("ACTION_SEND")});
        intent.Call("setType", {"text/plain"});
        intent.Call("putExtra", {intentClass.GetStaticString("EXTRA_SUBJECT"), subject});
        intent.Call("putExtra", {intentClass.GetStaticString("EXTRA_TITLE"), title});
        intent.Call("putExtra", {intentClass.GetStaticString("EXTRA_TEXT"), text});
        Object activity = bridge.CurrentActivity();
        activity.CallVoid("startActivity", {Arg(intent)});
    }
};

}  // namespace

TEST_F(JavaBridgeTest, ShareIsRecordedInOrderAndCopiesTheText) {
    Share("'Game Subject' For Generic Share", "'Game Title' Here For Generic Share", "Message + Game Link");
    // A static read stands before the call that takes its value, since arguments are evaluated
    // first. The call shows the value and not the field's name: ACTION_SEND appears as
    // android.intent.action.SEND.
    const std::vector<std::string> expected = {
        "class android.content.Intent",
        "new android.content.Intent",
        "static android.content.Intent.ACTION_SEND",
        "android.content.Intent.setAction(android.intent.action.SEND)",
        "android.content.Intent.setType(text/plain)",
        "static android.content.Intent.EXTRA_SUBJECT",
        "android.content.Intent.putExtra(android.intent.extra.SUBJECT, 'Game Subject' For Generic Share)",
        "static android.content.Intent.EXTRA_TITLE",
        "android.content.Intent.putExtra(android.intent.extra.TITLE, 'Game Title' Here For Generic Share)",
        "static android.content.Intent.EXTRA_TEXT",
        "android.content.Intent.putExtra(android.intent.extra.TEXT, Message + Game Link)",
        "current activity",
        "activity.startActivity(intent)",
    };
    EXPECT_EQ(bridge.calls(), expected);
    EXPECT_EQ(bridge.lastSharedText(), "Message + Game Link");
    EXPECT_EQ(log.Count("Share (desktop)"), 1);
    EXPECT_TRUE(log.Contains("no clipboard available")) << "headless: nothing to copy to";
}

TEST_F(JavaBridgeTest, SettersReturnTheIntentItself) {
    Object intent = bridge.NewObject("android.content.Intent");
    // The returned handle and the first one refer to the same intent: the action and text are set
    // through the returned one, yet the share is started through the first.
    Object same = intent.Call("setType", {"text/plain"});
    ASSERT_FALSE(same.empty());
    same.Call("setAction", {"android.intent.action.SEND"}).Call("putExtra", {"android.intent.extra.TEXT", "hi"});
    bridge.CurrentActivity().CallVoid("startActivity", {Arg(intent)});
    EXPECT_EQ(bridge.lastSharedText(), "hi");
}

TEST_F(JavaBridgeTest, AShareSheetTakesTheTextInsteadOfTheClipboard) {
    std::vector<std::string> sheet, clipboard;
    engine.application().SetShareSheet([&](const std::string& subject, const std::string& text) {
        sheet.push_back(subject + "|" + text);
        // True means the sheet took the text, so the clipboard is not tried.
        return true;
    });
    engine.application().SetClipboard([&](const std::string& text) { clipboard.push_back(text); return true; });
    Share("Subject", "Title", "Drive!");
    EXPECT_EQ(sheet, std::vector<std::string>{"Subject|Drive!"});
    EXPECT_TRUE(clipboard.empty());
    EXPECT_FALSE(bridge.notice().visible()) << "the sheet is the feedback";

    // A sheet that declines (none on this device, or the player closed it) leaves the clipboard.
    engine.application().SetShareSheet([](const std::string&, const std::string&) { return false; });
    Share("Subject", "Title", "Again");
    EXPECT_EQ(clipboard, std::vector<std::string>{"Again"});
    EXPECT_TRUE(bridge.notice().visible());
    EXPECT_TRUE(log.Contains("text copied to the clipboard"));
}

TEST_F(JavaBridgeTest, NoticeShowsForThreeSecondsOfRealTimeAndLeavesThePointer) {
    const Overlay& notice = bridge.notice();
    EXPECT_FALSE(notice.visible());
    engine.time().SetTimeScale(0.0f);  // a paused game still counts the notice down
    Share("Skybus", "Title", "Text");
    EXPECT_TRUE(notice.visible());
    // The overlay is looked up by address, so the engine's list must hold this very object, and
    // hold it once.
    EXPECT_EQ(std::count(engine.overlays().begin(), engine.overlays().end(), &notice), 1);
    // False means the notice did not take the press. The cast is there because the bridge hands
    // out a const reference.
    EXPECT_FALSE(const_cast<Overlay&>(notice).OnPointer({960.0f, 960.0f}, true, false));
    // 29 frames of 0.1 s make 2.9 s, just short of the limit; the one after the loop reaches 3.0
    // s.
    for (int i = 0; i < 29; ++i) engine.Frame(0.1);
    EXPECT_TRUE(notice.visible());
    engine.Frame(0.1);
    EXPECT_FALSE(notice.visible());

    Share("Again", "Title", "Text");  // a second share shows it again, still registered once
    EXPECT_TRUE(notice.visible());
    EXPECT_EQ(std::count(engine.overlays().begin(), engine.overlays().end(), &notice), 1);
}

TEST_F(JavaBridgeTest, UnmodelledCallsAreRecordedAndAnsweredWithNull) {
    Class unknown = bridge.FindClass("com.example.Nothing");
    EXPECT_EQ(unknown.GetStaticString("FIELD"), "");
    Object none = bridge.NewObject("com.example.Nothing");
    EXPECT_TRUE(none.empty());
    // An empty handle from NewObject still records what is called on it, here as null.run(1).
    EXPECT_TRUE(none.Call("run", {1}).empty());

    Class intentClass = bridge.FindClass("android.content.Intent");
    EXPECT_EQ(intentClass.GetStaticString("ACTION_DANCE"), "");
    Object intent = bridge.NewObject("android.content.Intent");
    EXPECT_TRUE(intent.Call("addFlags", {268435456}).empty());
    EXPECT_TRUE(intent.Call("setAction", {1, 2}).empty()) << "wrong arguments for a modelled method";
    Object activity = bridge.CurrentActivity();
    activity.CallVoid("finish");
    activity.CallVoid("startActivity", {Arg(intent)});  // no action set: not a share
    activity.CallVoid("startActivity", {Arg(Object())});
    // Unlike the empty handle from NewObject, a default-built one leaves no entry in the list
    // below; the call simply has to return.
    Object().CallVoid("startActivity");                 // a handle with nothing behind it

    const std::vector<std::string> expected = {
        "class com.example.Nothing",
        "static com.example.Nothing.FIELD",
        "new com.example.Nothing",
        "null.run(1)",
        "class android.content.Intent",
        "static android.content.Intent.ACTION_DANCE",
        "new android.content.Intent",
        "android.content.Intent.addFlags(268435456)",
        "android.content.Intent.setAction(1, 2)",
        "current activity",
        "activity.finish()",
        "activity.startActivity(intent)",
        "activity.startActivity(null)",
    };
    EXPECT_EQ(bridge.calls(), expected);
    EXPECT_FALSE(bridge.notice().visible());
    // The counts are exact, so a call that goes unlogged, or is logged twice, fails here.
    EXPECT_EQ(log.Count("not modelled on the desktop"), 7);
    EXPECT_EQ(log.Count("no desktop counterpart"), 2);
}

TEST(JavaBridge, EngineStartsWithTheDesktopBridge) {
    Engine engine{EngineOptions{}};
    // The cast gives null for any other kind of bridge, so it shows which one the engine chose.
    auto* desktop = dynamic_cast<DesktopBridge*>(&engine.javaBridge());
    ASSERT_NE(desktop, nullptr);
    desktop->CurrentActivity();
    EXPECT_EQ(desktop->calls().back(), "current activity");
}
