#pragma once
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Color.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"

namespace sky {

class Component;
using Json = nlohmann::json;

// A field value that does not fit; the loader adds the file, object path and field name.
struct FieldError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Resolves object paths once every object of a file exists.
class LoadContext {
public:
    virtual ~LoadContext() = default;
    // Calls `apply` with the object at `path` (relative to the file's root objects) after the whole
    // file is built; a path that names nothing is an error naming the path.
    virtual void DeferObject(const std::string& path, std::function<void(GameObject&)> apply) = 0;
    virtual const std::string& fileName() const = 0;
};

// Maps originals to clones while a subtree is copied, so references inside it follow the copy.
struct CloneMap {
    std::unordered_map<const GameObject*, GameObject*> objects;
    std::unordered_map<const Component*, Component*> components;
};

// How a field type is read from a scene file and copied by Instantiate. Other layers add
// specialisations for their own value types (clips, easing curves, materials...).
template <class V, class Enable = void>
struct FieldCodec;

// Arguments fixed per button binding: none, an integer, a text or a boolean.
struct HandlerArg {
    enum class Kind { None, Int, String, Bool };
    Kind kind = Kind::None;
    int i = 0;
    std::string s;
    bool b = false;
    std::string ToString() const;  // "", "1", "ShowRelevant", "true"
    bool operator==(const HandlerArg&) const = default;
};

struct HandlerInfo {
    std::string name;
    HandlerArg::Kind arg = HandlerArg::Kind::None;
    std::function<void(Component&, const HandlerArg&)> invoke;
};

struct FieldInfo {
    std::string name;
    std::string typeName;  // for error messages: "int", "object reference", ...
    std::function<void(Component&, const Json&, LoadContext&)> load;
    std::function<void(Component&, const Component&, const CloneMap&)> copy;
};

struct TypeInfo {
    std::string name;
    std::type_index type = typeid(void);
    std::function<std::unique_ptr<Component>()> create;
    std::vector<FieldInfo> fields;
    std::vector<HandlerInfo> handlers;
    const FieldInfo* FindField(const std::string& n) const;
    const HandlerInfo* FindHandler(const std::string& n) const;
};

// One click binding of a button: target object, component type, handler and its fixed argument.
// Component "GameObject" with handler "SetActive" (bool) is the engine's own object activation.
struct ClickBinding {
    Ref<GameObject> target;
    std::string targetPath;
    std::string component;
    std::string handler;
    HandlerArg arg;
    void Invoke() const;
    std::string Describe() const;  // "MainMenu.OnBackButtonClicked(1)"
};

template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    // B may be T or one of its bases (fields declared on a shared base class).
    template <class V, class B>
    TypeBuilder& Field(const char* name, V B::*member) {
        static_assert(std::is_base_of_v<B, T>, "the field must belong to the component or a base of it");
        FieldInfo f;
        f.name = name;
        f.typeName = FieldCodec<V>::Name();
        f.load = [member](Component& c, const Json& j, LoadContext& ctx) {
            FieldCodec<V>::Load(static_cast<T&>(c).*member, j, ctx);
        };
        f.copy = [member](Component& dst, const Component& src, const CloneMap& map) {
            FieldCodec<V>::Copy(static_cast<T&>(dst).*member, static_cast<const T&>(src).*member, map);
        };
        info_.fields.push_back(std::move(f));
        return *this;
    }
    // An enumeration written in the scene by member name (or by number).
    template <class E, class B>
    TypeBuilder& Enum(const char* name, E B::*member, std::vector<std::pair<std::string, int>> members) {
        static_assert(std::is_base_of_v<B, T>, "the field must belong to the component or a base of it");
        FieldInfo f;
        f.name = name;
        f.typeName = "enum";
        f.load = [member, members](Component& c, const Json& j, LoadContext&) {
            if (j.is_number_integer()) {
                int v = j.get<int>();
                for (auto& m : members)
                    if (m.second == v) {
                        static_cast<T&>(c).*member = static_cast<E>(v);
                        return;
                    }
            } else if (j.is_string()) {
                for (auto& m : members)
                    if (m.first == j.get<std::string>()) {
                        static_cast<T&>(c).*member = static_cast<E>(m.second);
                        return;
                    }
            }
            std::string names;
            for (auto& m : members) names += (names.empty() ? "" : ", ") + m.first;
            throw FieldError("expected one of " + names + ", got " + j.dump());
        };
        f.copy = [member](Component& dst, const Component& src, const CloneMap&) {
            static_cast<T&>(dst).*member = static_cast<const T&>(src).*member;
        };
        info_.fields.push_back(std::move(f));
        return *this;
    }
    // A field with its own reader (lists of records and the like).
    TypeBuilder& Custom(const char* name, const char* typeName,
                        std::function<void(T&, const Json&, LoadContext&)> load,
                        std::function<void(T&, const T&, const CloneMap&)> copy) {
        FieldInfo f;
        f.name = name;
        f.typeName = typeName;
        f.load = [load](Component& c, const Json& j, LoadContext& ctx) { load(static_cast<T&>(c), j, ctx); };
        f.copy = [copy](Component& d, const Component& s, const CloneMap& m) {
            copy(static_cast<T&>(d), static_cast<const T&>(s), m);
        };
        info_.fields.push_back(std::move(f));
        return *this;
    }

    TypeBuilder& Handler(const char* name, void (T::*fn)()) {
        info_.handlers.push_back({name, HandlerArg::Kind::None,
                                  [fn](Component& c, const HandlerArg&) { (static_cast<T&>(c).*fn)(); }});
        return *this;
    }
    TypeBuilder& Handler(const char* name, void (T::*fn)(int)) {
        info_.handlers.push_back({name, HandlerArg::Kind::Int,
                                  [fn](Component& c, const HandlerArg& a) { (static_cast<T&>(c).*fn)(a.i); }});
        return *this;
    }
    TypeBuilder& Handler(const char* name, void (T::*fn)(std::string)) {
        info_.handlers.push_back({name, HandlerArg::Kind::String,
                                  [fn](Component& c, const HandlerArg& a) { (static_cast<T&>(c).*fn)(a.s); }});
        return *this;
    }
    TypeBuilder& Handler(const char* name, void (T::*fn)(const std::string&)) {
        info_.handlers.push_back({name, HandlerArg::Kind::String,
                                  [fn](Component& c, const HandlerArg& a) { (static_cast<T&>(c).*fn)(a.s); }});
        return *this;
    }
    TypeBuilder& Handler(const char* name, void (T::*fn)(bool)) {
        info_.handlers.push_back({name, HandlerArg::Kind::Bool,
                                  [fn](Component& c, const HandlerArg& a) { (static_cast<T&>(c).*fn)(a.b); }});
        return *this;
    }

private:
    TypeInfo& info_;
};

// The component registry: the only reflection there is. Every component type registers its name,
// its scene fields and its On... handlers here.
class ComponentRegistry {
public:
    static ComponentRegistry& Global();

    // T must have `static void Reflect(TypeBuilder<T>&)`.
    template <class T>
    void Add(const std::string& name) {
        if (byName_.count(name)) return;
        auto info = std::make_unique<TypeInfo>();
        info->name = name;
        info->type = typeid(T);
        info->create = [] { return std::unique_ptr<Component>(new T()); };
        TypeBuilder<T> builder(*info);
        T::Reflect(builder);
        byType_[info->type] = info.get();
        byName_[name] = std::move(info);
    }
    const TypeInfo* Find(const std::string& name) const;
    const TypeInfo* Find(const Component& c) const;
    std::unique_ptr<Component> Create(const std::string& name) const;
    std::vector<std::string> Names() const;

private:
    std::map<std::string, std::unique_ptr<TypeInfo>> byName_;
    std::unordered_map<std::type_index, TypeInfo*> byType_;
};

// Registers the engine's own components (ui, physics, audio, render, ...). Each layer has one.
void RegisterEngineComponents();

// ---- codecs for the common field types ------------------------------------------------------
namespace detail {
[[noreturn]] void WrongType(const char* expected, const Json& got);
Component* FindComponentByType(GameObject& obj, const std::type_index& type);
}  // namespace detail

template <>
struct FieldCodec<bool> {
    static const char* Name() { return "bool"; }
    static void Load(bool& v, const Json& j, LoadContext&) {
        if (!j.is_boolean()) detail::WrongType("bool", j);
        v = j.get<bool>();
    }
    static void Copy(bool& d, const bool& s, const CloneMap&) { d = s; }
};
template <>
struct FieldCodec<int> {
    static const char* Name() { return "int"; }
    static void Load(int& v, const Json& j, LoadContext&) {
        if (!j.is_number_integer()) detail::WrongType("int", j);
        v = j.get<int>();
    }
    static void Copy(int& d, const int& s, const CloneMap&) { d = s; }
};
template <>
struct FieldCodec<float> {
    static const char* Name() { return "float"; }
    static void Load(float& v, const Json& j, LoadContext&) {
        if (!j.is_number()) detail::WrongType("float", j);
        v = j.get<float>();
    }
    static void Copy(float& d, const float& s, const CloneMap&) { d = s; }
};
template <>
struct FieldCodec<std::string> {
    static const char* Name() { return "string"; }
    static void Load(std::string& v, const Json& j, LoadContext&) {
        if (!j.is_string()) detail::WrongType("string", j);
        v = j.get<std::string>();
    }
    static void Copy(std::string& d, const std::string& s, const CloneMap&) { d = s; }
};
template <int N>
struct VecCodec {
    using V = glm::vec<N, float>;
    static void Load(V& v, const Json& j) {
        if (!j.is_array() || j.size() != N) detail::WrongType(N == 2 ? "vector [x, y]" : N == 3 ? "vector [x, y, z]" : "vector [x, y, z, w]", j);
        for (int i = 0; i < N; ++i) {
            if (!j[i].is_number()) detail::WrongType("number", j[i]);
            v[i] = j[i].get<float>();
        }
    }
};
template <>
struct FieldCodec<glm::vec2> {
    static const char* Name() { return "vector2"; }
    static void Load(glm::vec2& v, const Json& j, LoadContext&) { VecCodec<2>::Load(v, j); }
    static void Copy(glm::vec2& d, const glm::vec2& s, const CloneMap&) { d = s; }
};
template <>
struct FieldCodec<glm::vec3> {
    static const char* Name() { return "vector3"; }
    static void Load(glm::vec3& v, const Json& j, LoadContext&) { VecCodec<3>::Load(v, j); }
    static void Copy(glm::vec3& d, const glm::vec3& s, const CloneMap&) { d = s; }
};
template <>
struct FieldCodec<Color> {
    static const char* Name() { return "colour"; }
    static void Load(Color& v, const Json& j, LoadContext&);
    static void Copy(Color& d, const Color& s, const CloneMap&) { d = s; }
};
template <>
struct FieldCodec<std::vector<float>> {
    static const char* Name() { return "list of numbers"; }
    static void Load(std::vector<float>& v, const Json& j, LoadContext&) {
        if (!j.is_array()) detail::WrongType("list of numbers", j);
        v.clear();
        for (auto& e : j) {
            if (!e.is_number()) detail::WrongType("number", e);
            v.push_back(e.get<float>());
        }
    }
    static void Copy(std::vector<float>& d, const std::vector<float>& s, const CloneMap&) { d = s; }
};
template <>
struct FieldCodec<std::vector<std::string>> {
    static const char* Name() { return "list of strings"; }
    static void Load(std::vector<std::string>& v, const Json& j, LoadContext&) {
        if (!j.is_array()) detail::WrongType("list of strings", j);
        v.clear();
        for (auto& e : j) {
            if (!e.is_string()) detail::WrongType("string", e);
            v.push_back(e.get<std::string>());
        }
    }
    static void Copy(std::vector<std::string>& d, const std::vector<std::string>& s, const CloneMap&) { d = s; }
};

// A reference to an object by path ("Canvas/Home/Play"); null in the file leaves it empty.
template <>
struct FieldCodec<Ref<GameObject>> {
    static const char* Name() { return "object reference"; }
    static void Load(Ref<GameObject>& v, const Json& j, LoadContext& ctx) {
        if (j.is_null()) {
            v.reset();
            return;
        }
        if (!j.is_string()) detail::WrongType("object path", j);
        Ref<GameObject>* slot = &v;
        ctx.DeferObject(j.get<std::string>(), [slot](GameObject& o) { *slot = Ref<GameObject>(&o); });
    }
    static void Copy(Ref<GameObject>& d, const Ref<GameObject>& s, const CloneMap& m) {
        auto it = m.objects.find(s.get());
        d = it != m.objects.end() ? Ref<GameObject>(it->second) : s;
    }
};

// A reference to a component by the path of its object; the object must carry a T.
template <class T>
struct FieldCodec<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
    static const char* Name() { return "component reference"; }
    static void Load(Ref<T>& v, const Json& j, LoadContext& ctx) {
        if (j.is_null()) {
            v.reset();
            return;
        }
        if (!j.is_string()) detail::WrongType("object path", j);
        Ref<T>* slot = &v;
        std::string path = j.get<std::string>();
        ctx.DeferObject(path, [slot, path](GameObject& o) {
            T* c = o.GetComponent<T>();
            if (!c) throw FieldError("object \"" + path + "\" has no component of the expected type");
            *slot = Ref<T>(c);
        });
    }
    static void Copy(Ref<T>& d, const Ref<T>& s, const CloneMap& m) {
        auto it = m.components.find(s.get());
        d = it != m.components.end() ? Ref<T>(static_cast<T*>(it->second)) : s;
    }
};

template <class R>
struct FieldCodec<std::vector<R>, std::enable_if_t<std::is_same_v<R, Ref<GameObject>> || std::is_base_of_v<Component, std::remove_pointer_t<decltype(std::declval<R>().get())>>>> {
    static const char* Name() { return "list of references"; }
    static void Load(std::vector<R>& v, const Json& j, LoadContext& ctx) {
        if (!j.is_array()) detail::WrongType("list of object paths", j);
        v.clear();
        v.resize(j.size());
        for (size_t i = 0; i < j.size(); ++i) FieldCodec<R>::Load(v[i], j[i], ctx);
    }
    static void Copy(std::vector<R>& d, const std::vector<R>& s, const CloneMap& m) {
        d.resize(s.size());
        for (size_t i = 0; i < s.size(); ++i) FieldCodec<R>::Copy(d[i], s[i], m);
    }
};

// Button click lists: [{"target": path, "component": type, "handler": name, "arg": value}].
template <>
struct FieldCodec<std::vector<ClickBinding>> {
    static const char* Name() { return "click bindings"; }
    static void Load(std::vector<ClickBinding>& v, const Json& j, LoadContext& ctx);
    static void Copy(std::vector<ClickBinding>& d, const std::vector<ClickBinding>& s, const CloneMap& m);
};

}  // namespace sky
