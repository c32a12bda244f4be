/*
 * Gives engine code handles that look like Java objects and classes, and answers them from a
 * desktop model. The handles forward to implementation objects, which share one Model holding the
 * call record, the share notice and the last shared text. A share runs from an intent filled in by
 * setAction, setType and putExtra to the activity's startActivity, which checks the intent and
 * passes its texts to Model::Share. The bridge owns the Model and the objects hold it weakly, so a
 * handle that outlives the bridge gives empty results instead of touching freed state.
 */
#include "engine/platform/JavaBridge.h"

#include <utility>

#include "engine/core/Engine.h"
#include "engine/platform/Application.h"
#include "engine/platform/Log.h"
#include "engine/platform/ShareNotice.h"
#include "engine/render/Overlay.h"
#include "engine/time/Time.h"

namespace sky::java {

// ---- handles --------------------------------------------------------------------------------

Arg::Arg(const Object& object) : value_(object.impl()) {}

// Returns a reference, so the fallback has to be a static; a local empty string would be gone
// before the caller could read it.
const std::string& Arg::text() const {
    static const std::string kEmpty;
    auto* s = std::get_if<std::string>(&value_);
    return s ? *s : kEmpty;
}

int Arg::integer() const {
    auto* i = std::get_if<int>(&value_);
    return i ? *i : 0;
}

// The result shares the same implementation object with the argument; nothing is cloned.
Object Arg::object() const {
    auto* o = std::get_if<std::shared_ptr<ObjectImpl>>(&value_);
    return o ? Object(*o) : Object();
}

std::string Arg::Describe() const {
    if (auto* s = std::get_if<std::string>(&value_)) return *s;
    if (auto* i = std::get_if<int>(&value_)) return std::to_string(*i);
    // Text and int are ruled out by now, so this get cannot throw. The pointer may still be null
    // when the argument was made from a default Object.
    auto& o = std::get<std::shared_ptr<ObjectImpl>>(value_);
    return o ? o->Describe() : "null";
}

// Two forms count as null: a handle with no implementation, and one whose implementation says it
// is null.
bool Object::empty() const { return !impl_ || impl_->isNull(); }

// Tests the pointer rather than empty(), so a call on a NullObject still reaches it and gets
// recorded. Only a handle without any implementation drops the call silently.
Object Object::Call(std::string_view method, std::vector<Arg> args) const {
    return impl_ ? impl_->Call(method, args) : Object();
}

void Object::CallVoid(std::string_view method, std::vector<Arg> args) const {
    if (impl_) impl_->Call(method, args);
}

std::string Object::className() const { return impl_ ? impl_->className() : std::string(); }

std::string Class::name() const { return impl_ ? impl_->name() : std::string(); }

std::string Class::GetStaticString(std::string_view field) const {
    return impl_ ? impl_->GetStaticString(field) : std::string();
}

// ---- desktop model --------------------------------------------------------------------------

namespace {

constexpr std::string_view kIntent = "android.content.Intent";
constexpr std::string_view kActionSend = "android.intent.action.SEND";
constexpr std::string_view kExtraText = "android.intent.extra.TEXT";
constexpr std::string_view kExtraSubject = "android.intent.extra.SUBJECT";

struct StaticField {
    std::string_view name, value;
};
// The values Android gives these constants, so code that compares them behaves as on a phone.
constexpr StaticField kIntentStatics[] = {
    {"ACTION_SEND", kActionSend},
    {"EXTRA_SUBJECT", kExtraSubject},
    {"EXTRA_TITLE", "android.intent.extra.TITLE"},
    {"EXTRA_TEXT", kExtraText},
};

// Joins the arguments as they appear in a call record: the text "count" and the number 3 give
// "count, 3", and no arguments give an empty string.
std::string JoinArgs(const std::vector<Arg>& args) {
    std::string s;
    for (size_t i = 0; i < args.size(); ++i) s += (i ? ", " : "") + args[i].Describe();
    return s;
}

}  // namespace

// State shared by the bridge and the objects it hands out. The notice lives in here so that its
// address stays the same while the engine's overlay list refers to it.
struct DesktopBridge::Model {
    explicit Model(Engine& e) : engine(e), notice(e) {}
    Engine& engine;
    std::vector<std::string> calls;
    ShareNotice notice;
    bool noticeRegistered = false;
    std::string lastSharedText;

    void Record(std::string line) { calls.push_back(std::move(line)); }
    // Logs before recording, because Record takes the line over by move.
    void Unmodelled(std::string line, std::string_view why) {
        Log("Java bridge (desktop): " + line + " " + std::string(why));
        Record(std::move(line));
    }
    void Share(const std::string& subject, const std::string& text);
};

namespace {

using Model = DesktopBridge::Model;

// Java's null, still tied to the recorder so that a mistaken call on it shows up in the record.
class NullObject : public ObjectImpl {
public:
    explicit NullObject(std::weak_ptr<Model> model) : model_(std::move(model)) {}
    bool isNull() const override { return true; }
    std::string className() const override { return {}; }
    std::string Describe() const override { return "null"; }
    Object Call(std::string_view method, const std::vector<Arg>& args) override {
        if (auto m = model_.lock())
            m->Unmodelled("null." + std::string(method) + "(" + JoinArgs(args) + ")", "is a call on null; ignored");
        // Hands back another recording null rather than a plain empty Object, so each further call
        // in a mistaken chain is recorded too.
        return Object(std::make_shared<NullObject>(model_));
    }

private:
    std::weak_ptr<Model> model_;
};

Object Null(const std::weak_ptr<Model>& model) { return Object(std::make_shared<NullObject>(model)); }

// Must be owned by a shared_ptr, as NewObject arranges: the setters return shared_from_this(),
// which throws otherwise.
class IntentObject : public ObjectImpl, public std::enable_shared_from_this<IntentObject> {
public:
    explicit IntentObject(std::weak_ptr<Model> model) : model_(std::move(model)) {}
    std::string className() const override { return std::string(kIntent); }
    std::string Describe() const override { return "intent"; }

    Object Call(std::string_view method, const std::vector<Arg>& args) override {
        auto m = model_.lock();
        // The bridge is gone, so there is no record to write to and the call changes nothing.
        if (!m) return Object();
        // Built up front because both outcomes use it; the call goes into the record once, whether
        // it is modelled or not.
        std::string line = std::string(kIntent) + "." + std::string(method) + "(" + JoinArgs(args) + ")";
        // The setters hand back the intent itself, as Android's do, so calls can be chained.
        if (method == "setAction" && args.size() == 1 && args[0].isText()) {
            action = args[0].text();
        } else if (method == "setType" && args.size() == 1 && args[0].isText()) {
            // Name, argument count and argument kind must all match. setType(5) therefore leaves
            // the type alone and returns null, which ends a chain of setters.
            type = args[0].text();
        } else if (method == "putExtra" && args.size() == 2 && args[0].isText() && !args[1].isObject()) {
            // Values are kept as text, so putExtra("n", 3) stores "3". Object values are turned
            // away by the condition above. Repeated keys are appended, which is why Extra searches
            // from the back.
            extras.emplace_back(args[0].text(), args[1].Describe());
        } else {
            m->Unmodelled(std::move(line), "is not modelled on the desktop; returns null");
            return Null(model_);
        }
        m->Record(std::move(line));
        return Object(shared_from_this());
    }

    std::string Extra(std::string_view key) const {
        // A key put twice keeps its last value, as in Android's extras bundle.
        for (auto it = extras.rbegin(); it != extras.rend(); ++it)
            if (it->first == key) return it->second;
        // A missing key reads as empty text, so an intent without a subject can still be shared.
        return {};
    }

    std::string action, type;
    std::vector<std::pair<std::string, std::string>> extras;

private:
    std::weak_ptr<Model> model_;
};

class ActivityObject : public ObjectImpl {
public:
    explicit ActivityObject(std::weak_ptr<Model> model) : model_(std::move(model)) {}
    std::string className() const override { return "android.app.Activity"; }
    std::string Describe() const override { return "activity"; }

    Object Call(std::string_view method, const std::vector<Arg>& args) override {
        auto m = model_.lock();
        if (!m) return Object();
        std::string line = "activity." + std::string(method) + "(" + JoinArgs(args) + ")";
        // Any object argument is let through here, even a null one; whether it is a usable intent
        // is decided after recording.
        if (method != "startActivity" || args.size() != 1 || !args[0].isObject()) {
            m->Unmodelled(std::move(line), "is not modelled on the desktop; returns null");
            return Null(model_);
        }
        m->Record(std::move(line));
        // Gives a null pointer when the argument is null or some other kind of object, which is
        // why each later use tests intent first.
        auto intent = std::dynamic_pointer_cast<IntentObject>(args[0].object().impl());
        // Both must match exactly: ACTION_SEND with type "text/plain" is shared, while the same
        // action with "image/png" or with no type set is only logged.
        if (intent && intent->action == kActionSend && intent->type == "text/plain") {
            m->Share(intent->Extra(kExtraSubject), intent->Extra(kExtraText));
        } else {
            Log("Java bridge (desktop): startActivity with action \"" + (intent ? intent->action : std::string()) +
                "\" and type \"" + (intent ? intent->type : std::string()) + "\" has no desktop counterpart; ignored");
        }
        return Null(model_);
    }

private:
    std::weak_ptr<Model> model_;
};

class IntentClass : public ClassImpl {
public:
    explicit IntentClass(std::weak_ptr<Model> model) : model_(std::move(model)) {}
    std::string name() const override { return std::string(kIntent); }
    // Looks the name up in the table: "ACTION_SEND" gives "android.intent.action.SEND". Known and
    // unknown names both leave a line in the record, but only unknown ones are logged.
    std::string GetStaticString(std::string_view field) override {
        auto m = model_.lock();
        if (!m) return {};
        std::string line = "static " + std::string(kIntent) + "." + std::string(field);
        for (auto& f : kIntentStatics)
            if (f.name == field) {
                m->Record(std::move(line));
                return std::string(f.value);
            }
        m->Unmodelled(std::move(line), "is not modelled on the desktop; reads as \"\"");
        return {};
    }

private:
    std::weak_ptr<Model> model_;
};

// A class the desktop knows nothing of: its statics all read as empty, each one noted.
class UnknownClass : public ClassImpl {
public:
    UnknownClass(std::weak_ptr<Model> model, std::string name) : model_(std::move(model)), name_(std::move(name)) {}
    std::string name() const override { return name_; }
    std::string GetStaticString(std::string_view field) override {
        if (auto m = model_.lock())
            m->Unmodelled("static " + name_ + "." + std::string(field), "is not modelled on the desktop; reads as \"\"");
        return {};
    }

private:
    std::weak_ptr<Model> model_;
    std::string name_;
};

}  // namespace

void DesktopBridge::Model::Share(const std::string& subject, const std::string& text) {
    // Set before either route is tried, so it holds the text whether the share sheet takes it, the
    // clipboard does, or neither.
    lastSharedText = text;
    // A share sheet (the browser's, on a phone) takes the text itself; otherwise the clipboard.
    if (engine.application().ShareText(subject, text)) {
        Log(std::string("Share: \"") + subject + "\" - handed to the share sheet: " + text);
        return;
    }
    bool copied = engine.application().CopyText(text);
    // The notice is added to the engine once, on the first share that gets past the share sheet;
    // later shares only show it again. The destructor reads the same flag to know whether there is
    // anything to remove.
    if (!noticeRegistered) {
        engine.AddOverlay(&notice);
        noticeRegistered = true;
    }
    // Shown even when copying failed; only the log line tells the two cases apart.
    notice.Show(subject);
    Log(std::string("Share (desktop): \"") + subject + "\" " +
        (copied ? "- text copied to the clipboard" : "- no clipboard available, text not copied") + ": " + text);
}

DesktopBridge::DesktopBridge(Engine& engine) : model_(std::make_shared<Model>(engine)) {}

DesktopBridge::~DesktopBridge() {
    // While the engine itself is being torn down its overlay list is already gone; it is current
    // only while it is alive and in charge, which is exactly when the notice must be taken off.
    if (model_->noticeRegistered && Engine::TryGet() == &model_->engine) model_->engine.RemoveOverlay(&model_->notice);
}

Class DesktopBridge::FindClass(std::string_view className) {
    std::string line = "class " + std::string(className);
    if (className == kIntent) {
        model_->Record(std::move(line));
        // The shared pointer turns into a weak one here, so a Class kept by a caller does not keep
        // the Model alive.
        return Class(std::make_shared<IntentClass>(model_));
    }
    model_->Unmodelled(std::move(line), "is not modelled on the desktop");
    // Still a non-empty Class that knows its name, so looking up an unknown class succeeds and the
    // gap shows when its statics read as "".
    return Class(std::make_shared<UnknownClass>(model_, std::string(className)));
}

Object DesktopBridge::NewObject(std::string_view className, std::vector<Arg> args) {
    std::string line = "new " + std::string(className);
    // Parentheses appear only when there are arguments: "new android.content.Intent" against "new
    // android.content.Intent(x)". The second form is not modelled and gives null.
    if (!args.empty()) line += "(" + JoinArgs(args) + ")";
    if (className == kIntent && args.empty()) {
        model_->Record(std::move(line));
        return Object(std::make_shared<IntentObject>(model_));
    }
    model_->Unmodelled(std::move(line), "is not modelled on the desktop; returns null");
    return Null(model_);
}

Object DesktopBridge::CurrentActivity() {
    model_->Record("current activity");
    // A new object each time, which makes no difference to callers since an activity holds nothing
    // but its link to the Model.
    return Object(std::make_shared<ActivityObject>(model_));
}

// This reference, like those from notice and lastSharedText, points into the Model and must not be
// used after the bridge is gone.
const std::vector<std::string>& DesktopBridge::calls() const { return model_->calls; }
// Empties only the record; the last shared text and the notice's registration stay as they are.
void DesktopBridge::ClearCalls() { model_->calls.clear(); }
const ShareNotice& DesktopBridge::notice() const { return model_->notice; }
const std::string& DesktopBridge::lastSharedText() const { return model_->lastSharedText; }

std::unique_ptr<Bridge> CreateDesktopBridge(Engine& engine) { return std::make_unique<DesktopBridge>(engine); }

}  // namespace sky::java
