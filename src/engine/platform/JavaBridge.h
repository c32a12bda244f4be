#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/platform/ShareNotice.h"

namespace sky {
class Engine;
class Overlay;
}  // namespace sky

namespace sky::java {

class Object;
class ObjectImpl;
class ClassImpl;

// One argument of a Java call: a text, an int or an object.
class Arg {
public:
    Arg(const char* text) : value_(std::string(text ? text : "")) {}
    Arg(std::string text) : value_(std::move(text)) {}
    Arg(std::string_view text) : value_(std::string(text)) {}
    Arg(int number) : value_(number) {}
    Arg(const Object& object);

    bool isText() const { return std::holds_alternative<std::string>(value_); }
    bool isInt() const { return std::holds_alternative<int>(value_); }
    bool isObject() const { return std::holds_alternative<std::shared_ptr<ObjectImpl>>(value_); }
    // The wrong accessor gives an empty value rather than throwing.
    const std::string& text() const;
    int integer() const;
    Object object() const;
    // How the argument reads in a call record: the text itself, the number, or the object's label.
    std::string Describe() const;

private:
    std::variant<std::string, int, std::shared_ptr<ObjectImpl>> value_;
};

// A Java object reference. An empty one stands for Java's null: calls on it do nothing and give
// null back.
class Object {
public:
    Object() = default;
    explicit Object(std::shared_ptr<ObjectImpl> impl) : impl_(std::move(impl)) {}

    bool empty() const;
    explicit operator bool() const { return !empty(); }
    // Calls a method and keeps what it returns (null for void methods and failures).
    Object Call(std::string_view method, std::vector<Arg> args = {}) const;
    // Calls a method and drops the result.
    void CallVoid(std::string_view method, std::vector<Arg> args = {}) const;
    std::string className() const;
    const std::shared_ptr<ObjectImpl>& impl() const { return impl_; }

private:
    std::shared_ptr<ObjectImpl> impl_;
};

// A handle on a Java class, for its static fields.
class Class {
public:
    Class() = default;
    explicit Class(std::shared_ptr<ClassImpl> impl) : impl_(std::move(impl)) {}

    bool empty() const { return !impl_; }
    std::string name() const;
    // "" when the field does not exist or is not a text.
    std::string GetStaticString(std::string_view field) const;

private:
    std::shared_ptr<ClassImpl> impl_;
};

// What each bridge implementation provides behind the handles.
class ObjectImpl {
public:
    virtual ~ObjectImpl() = default;
    virtual bool isNull() const { return false; }
    virtual std::string className() const = 0;
    virtual std::string Describe() const = 0;  // as an argument in a call record
    virtual Object Call(std::string_view method, const std::vector<Arg>& args) = 0;
};

class ClassImpl {
public:
    virtual ~ClassImpl() = default;
    virtual std::string name() const = 0;
    virtual std::string GetStaticString(std::string_view field) = 0;
};

// Handles on Java classes and objects; the desktop build models the few Android classes used.
class Bridge {
public:
    virtual ~Bridge() = default;
    virtual Class FindClass(std::string_view className) = 0;
    virtual Object NewObject(std::string_view className, std::vector<Arg> args = {}) = 0;
    virtual Object CurrentActivity() = 0;
};

// Stands in for Android on the desktop. It models the plain-text share intent
// ("android.content.Intent" with its static names, setAction, setType, putExtra) and the activity's
// startActivity, which copies the shared text to the clipboard and shows a notice for 3 s of real
// time. Every call is recorded in order as a readable line; anything it does not model is recorded,
// logged and answered with null.
class DesktopBridge : public Bridge {
public:
    explicit DesktopBridge(Engine& engine);
    ~DesktopBridge() override;
    DesktopBridge(const DesktopBridge&) = delete;
    DesktopBridge& operator=(const DesktopBridge&) = delete;

    Class FindClass(std::string_view className) override;
    Object NewObject(std::string_view className, std::vector<Arg> args = {}) override;
    Object CurrentActivity() override;

    // "class android.content.Intent", "new android.content.Intent",
    // "android.content.Intent.setAction(android.intent.action.SEND)", "activity.startActivity(intent)"...
    const std::vector<std::string>& calls() const;
    void ClearCalls();

    // The share notice (registered with the engine on the first share); never takes the pointer.
    const ShareNotice& notice() const;
    // What the last share put on the clipboard (kept even when there was no clipboard to use).
    const std::string& lastSharedText() const;

    struct Model;

private:
    std::shared_ptr<Model> model_;
};

std::unique_ptr<Bridge> CreateDesktopBridge(Engine& engine);

}  // namespace sky::java
