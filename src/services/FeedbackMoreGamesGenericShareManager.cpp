/*
 * Opens the store page, the developer page and the system share flow from texts held in the
 * component's fields. One instance is shared through a static reference, set either by Awake or by
 * Instance(), whichever runs first. The two page links go through the application's URL opener,
 * while sharing builds an Android Intent over the Java bridge.
 */
#include "services/FeedbackMoreGamesGenericShareManager.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/platform/Application.h"
#include "engine/platform/JavaBridge.h"

namespace sky {

void FeedbackMoreGamesGenericShareManager::Reflect(TypeBuilder<FeedbackMoreGamesGenericShareManager>& t) {
    using S = FeedbackMoreGamesGenericShareManager;
    t.Field("FeedbackAndroidPackageName", &S::FeedbackAndroidPackageName)
        .Field("DeveloperPageLinkAndroid", &S::DeveloperPageLinkAndroid)
        .Field("GameTitleAndroid", &S::GameTitleAndroid)
        .Field("GameSubjectAndroid", &S::GameSubjectAndroid)
        .Field("GameMessageToShareAndroid", &S::GameMessageToShareAndroid);
    // Binds the three actions to names, so renaming a method here need not change the name it is
    // reached by.
    t.Handler("OpenFeedback", &S::OpenFeedback)
        .Handler("OpenMoreGames", &S::OpenMoreGames)
        .Handler("OpenShareIt", &S::OpenShareIt);
}

FeedbackMoreGamesGenericShareManager* FeedbackMoreGamesGenericShareManager::Instance() {
    if (auto* live = instance.get()) return live;
    Engine* engine = Engine::TryGet();
    if (!engine) return nullptr;
    // One whose object has not woken yet keeps its settings.
    if (auto* found = engine->FindObjectOfType<FeedbackMoreGamesGenericShareManager>(true)) {
        // Registered ahead of its Awake, which then finds itself as the live instance and carries
        // on instead of destroying its object.
        instance = found;
        return found;
    }
    GameObject* obj = engine->CreateObject("FeedbackMoreGamesGenericShareManager");
    auto* created = obj->AddComponent<FeedbackMoreGamesGenericShareManager>();
    instance = created;
    return created;
}

void FeedbackMoreGamesGenericShareManager::Awake() {
    // A duplicate takes its whole object with it, including any other components there, and
    // returns before it is marked to survive scene loads.
    if (auto* live = instance.get(); live && live != this) {
        engine().Destroy(&gameObject());
        return;
    }
    instance = this;
    gameObject().DontDestroyOnLoad();
}

// The opener refuses anything but http and https, so a scene text cannot launch other schemes.
void FeedbackMoreGamesGenericShareManager::OpenFeedback() {
    // The identifier is appended as it stands: "com.example.bus" gives an address ending in
    // "details?id=com.example.bus".
    engine().application().OpenURL(std::string(STORE_DETAILS_PREFIX) + FeedbackAndroidPackageName);
}

void FeedbackMoreGamesGenericShareManager::OpenMoreGames() { engine().application().OpenURL(DeveloperPageLinkAndroid); }

// Builds a send intent with a plain-text type and three extras. Action and extra names are read
// from the Intent class itself, so no copies of their values are kept here.
void FeedbackMoreGamesGenericShareManager::OpenShareIt() {
    java::Bridge& bridge = engine().javaBridge();
    java::Class intentClass = bridge.FindClass("android.content.Intent");
    java::Object intent = bridge.NewObject("android.content.Intent");
    intent.CallVoid("setAction", {intentClass.GetStaticString("ACTION_SEND")});
    intent.CallVoid("setType", {"text/plain"});
    intent.CallVoid("putExtra", {intentClass.GetStaticString("EXTRA_SUBJECT"), GameSubjectAndroid});
    intent.CallVoid("putExtra", {intentClass.GetStaticString("EXTRA_TITLE"), GameTitleAndroid});
    intent.CallVoid("putExtra", {intentClass.GetStaticString("EXTRA_TEXT"), GameMessageToShareAndroid});
    // Starting from the current activity matters: Android expects a new-task flag on an intent
    // started from a context that is not an activity, and none is set here.
    java::Object activity = bridge.CurrentActivity();
    // Straight to the system's share flow, no chooser; the game learns nothing of the outcome.
    activity.CallVoid("startActivity", {intent});
}

}  // namespace sky
