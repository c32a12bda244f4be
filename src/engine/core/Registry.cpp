/*
 * Looks up component types by name or by C++ type, creates components from them, and turns JSON
 * into colours and click bindings. A binding passes through several stages: Load checks it against
 * the registry and defers finding its target, Copy redirects it when a tree is cloned, and Invoke
 * looks the component up by name and calls the handler. Component types must therefore be
 * registered before bindings that name them are loaded. Bad data raises FieldError, while a
 * binding whose target has gone is only logged.
 */
#include "engine/core/Registry.h"

#include <cstdio>

#include "engine/core/Component.h"
#include "engine/platform/Log.h"

namespace sky {

// Built on first use, so registration code can call it without depending on the initialisation
// order of globals.
ComponentRegistry& ComponentRegistry::Global() {
    static ComponentRegistry registry;
    return registry;
}

const TypeInfo* ComponentRegistry::Find(const std::string& name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second.get();
}

const TypeInfo* ComponentRegistry::Find(const Component& c) const {
    // typeid on the reference yields the object's actual class, so an unregistered subclass is not
    // found under its base.
    auto it = byType_.find(std::type_index(typeid(c)));
    return it == byType_.end() ? nullptr : it->second;
}

std::unique_ptr<Component> ComponentRegistry::Create(const std::string& name) const {
    const TypeInfo* info = Find(name);
    if (!info) return nullptr;
    auto c = info->create();
    // The factory's result gets its registered name here; components made with AddComponent<T>()
    // do not pass through this step.
    c->typeName_ = info->name;
    return c;
}

std::vector<std::string> ComponentRegistry::Names() const {
    std::vector<std::string> out;
    for (auto& [n, _] : byName_) out.push_back(n);
    return out;
}

const FieldInfo* TypeInfo::FindField(const std::string& n) const {
    for (auto& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

const HandlerInfo* TypeInfo::FindHandler(const std::string& n) const {
    for (auto& h : handlers)
        if (h.name == n) return &h;
    return nullptr;
}

std::string HandlerArg::ToString() const {
    switch (kind) {
        case Kind::None: return "";
        case Kind::Int: return std::to_string(i);
        case Kind::String: return s;
        case Kind::Bool: return b ? "true" : "false";
    }
    return "";
}

void ClickBinding::Invoke() const {
    // The reference reads as null once the target is destroyed, so a late click ends in a log
    // line.
    GameObject* t = target.get();
    if (!t) {
        Log("click binding " + Describe() + ": its target \"" + targetPath + "\" is gone");
        return;
    }
    // "GameObject" is no entry in the component list but stands for the object itself, so it has
    // to be handled before the search.
    if (component == "GameObject") {
        if (handler == "SetActive") t->SetActive(arg.b);
        return;
    }
    // The first component with the name receives the call. Returning straight afterwards also
    // means the loop never continues over a list the handler may have altered.
    for (auto& c : t->components()) {
        if (c->TypeName() != component) continue;
        const TypeInfo* info = ComponentRegistry::Global().Find(component);
        if (const HandlerInfo* h = info ? info->FindHandler(handler) : nullptr) h->invoke(*c, arg);
        return;
    }
    Log("click binding " + Describe() + ": \"" + targetPath + "\" has no " + component);
}

std::string ClickBinding::Describe() const {
    std::string a = arg.kind == HandlerArg::Kind::None ? "" : "(" + arg.ToString() + ")";
    return component + "." + handler + a;
}

namespace detail {
// Always throws, and the loaders rely on that: they have no return after calling it. Text over 60
// characters is cut to 57 plus "...", exactly 60.
void WrongType(const char* expected, const Json& got) {
    std::string shown = got.dump();
    if (shown.size() > 60) shown = shown.substr(0, 57) + "...";
    throw FieldError(std::string("expected ") + expected + ", got " + shown);
}
}  // namespace detail

void FieldCodec<Color>::Load(Color& v, const Json& j, LoadContext&) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        // Reads the two hex digits at `at` and scales them to 0..1: "80" is 8 * 16 + 0 = 128, and
        // 128 / 255 is about 0.502. It indexes the string unchecked, so the length test must come
        // first.
        auto hex = [&](size_t at) -> float {
            auto h = [](char c) -> int {
                if (c >= '0' && c <= '9') return c - '0';
                if (c >= 'a' && c <= 'f') return c - 'a' + 10;
                if (c >= 'A' && c <= 'F') return c - 'A' + 10;
                return -1;
            };
            int hi = h(s[at]), lo = h(s[at + 1]);
            if (hi < 0 || lo < 0) detail::WrongType("colour \"#RRGGBB\" or \"#RRGGBBAA\"", j);
            return static_cast<float>(hi * 16 + lo) / 255.0f;
        };
        // One '#' plus three or four digit pairs gives 7 or 9 characters.
        if (s.size() != 7 && s.size() != 9) detail::WrongType("colour \"#RRGGBB\" or \"#RRGGBBAA\"", j);
        if (s[0] != '#') detail::WrongType("colour \"#RRGGBB\" or \"#RRGGBBAA\"", j);
        v.r = hex(1);
        v.g = hex(3);
        v.b = hex(5);
        v.a = s.size() == 9 ? hex(7) : 1.0f;
        return;
    }
    if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
        // Alpha starts at 1, so a three-number array is opaque. The values are gathered here
        // first, leaving `v` untouched if an element is not a number.
        float c[4] = {1, 1, 1, 1};
        for (size_t i = 0; i < j.size(); ++i) {
            if (!j[i].is_number()) detail::WrongType("colour components 0..1", j);
            c[i] = j[i].get<float>();
        }
        v = {c[0], c[1], c[2], c[3]};
        return;
    }
    detail::WrongType("colour \"#RRGGBB\" or [r, g, b, a]", j);
}

void FieldCodec<std::vector<ClickBinding>>::Load(std::vector<ClickBinding>& v, const Json& j, LoadContext& ctx) {
    if (!j.is_array()) detail::WrongType("list of click bindings", j);
    v.clear();
    v.reserve(j.size());
    for (auto& b : j) {
        if (!b.is_object()) detail::WrongType("click binding {target, component, handler, arg}", b);
        // Unknown keys are refused so that a misspelt "arg" is reported instead of silently
        // dropped.
        for (auto it = b.begin(); it != b.end(); ++it)
            if (it.key() != "target" && it.key() != "component" && it.key() != "handler" && it.key() != "arg")
                throw FieldError("unknown key \"" + it.key() + "\" in a click binding");
        if (!b.contains("target") || !b["target"].is_string()) throw FieldError("a click binding needs a \"target\" path");
        if (!b.contains("component") || !b["component"].is_string()) throw FieldError("a click binding needs a \"component\"");
        if (!b.contains("handler") || !b["handler"].is_string()) throw FieldError("a click binding needs a \"handler\"");
        ClickBinding cb;
        cb.targetPath = b["target"].get<std::string>();
        cb.component = b["component"].get<std::string>();
        cb.handler = b["handler"].get<std::string>();
        // The handler's declaration decides which argument type is accepted, not the JSON value.
        // SetActive has no registry entry and is fixed to a Bool here.
        HandlerArg::Kind want = HandlerArg::Kind::None;
        if (cb.component == "GameObject") {
            if (cb.handler != "SetActive") throw FieldError("unknown handler \"" + cb.handler + "\" of GameObject");
            want = HandlerArg::Kind::Bool;
        } else {
            const TypeInfo* info = ComponentRegistry::Global().Find(cb.component);
            if (!info) throw FieldError("unknown component \"" + cb.component + "\" in a click binding");
            const HandlerInfo* h = info->FindHandler(cb.handler);
            if (!h) throw FieldError("unknown handler \"" + cb.handler + "\" of " + cb.component);
            want = h->arg;
        }
        const Json* a = b.contains("arg") ? &b["arg"] : nullptr;
        cb.arg.kind = want;
        // Nothing is converted: an Int handler refuses 1.5 and "1", and a Bool handler refuses 1.
        // A handler without an argument accepts a missing or null "arg".
        switch (want) {
            case HandlerArg::Kind::None:
                if (a && !a->is_null()) throw FieldError(cb.component + "." + cb.handler + " takes no argument");
                break;
            case HandlerArg::Kind::Int:
                if (!a || !a->is_number_integer()) throw FieldError(cb.component + "." + cb.handler + " needs an integer argument");
                cb.arg.i = a->get<int>();
                break;
            case HandlerArg::Kind::String:
                if (!a || !a->is_string()) throw FieldError(cb.component + "." + cb.handler + " needs a text argument");
                cb.arg.s = a->get<std::string>();
                break;
            case HandlerArg::Kind::Bool:
                if (!a || !a->is_boolean()) throw FieldError(cb.component + "." + cb.handler + " needs true or false");
                cb.arg.b = a->get<bool>();
                break;
        }
        v.push_back(std::move(cb));
    }
    // Targets are bound once every object exists; the target must carry the named component.
    for (size_t i = 0; i < v.size(); ++i) {
        // The callback keeps this address, so it is taken only after the list is complete. Until
        // the deferred calls have run, the vector must not grow or be replaced.
        ClickBinding* slot = &v[i];
        ctx.DeferObject(slot->targetPath, [slot](GameObject& o) {
            if (slot->component != "GameObject") {
                bool has = false;
                for (auto& c : o.components()) has = has || c->TypeName() == slot->component;
                // Thrown when the deferred call runs, not during Load itself.
                if (!has) throw FieldError("object \"" + slot->targetPath + "\" has no " + slot->component);
            }
            slot->target = Ref<GameObject>(&o);
        });
    }
}

// A target inside the cloned tree is redirected to its clone, while one outside it stays shared
// with the source. If a panel and its button are cloned together, the new button drives the new
// panel. targetPath is copied unchanged, so log messages still show the path as it was loaded.
void FieldCodec<std::vector<ClickBinding>>::Copy(std::vector<ClickBinding>& d, const std::vector<ClickBinding>& s,
                                                 const CloneMap& m) {
    d = s;
    for (auto& b : d) {
        auto it = m.objects.find(b.target.get());
        if (it != m.objects.end()) b.target = Ref<GameObject>(it->second);
    }
}

}  // namespace sky
