/*
 * Builds a tree of game objects from JSON text. The text is checked for nesting depth, then
 * parsed, and Builder recurses through objects, prefabs and children, creating components and
 * loading their fields. References to other objects are only noted on the way and resolved by path
 * once the whole tree exists, each in the scope of the file that wrote it. Any failure throws, and
 * LoadSceneText turns it into an empty result with a message, so a caller gets the complete scene
 * or none of it.
 */
#include "engine/scene/SceneLoader.h"

#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/Registry.h"
#include "engine/platform/InputFile.h"
#include "engine/platform/Log.h"

namespace sky {
namespace {

// Its text already names the file and place, so LoadSceneText hands it on unchanged, while other
// exceptions get the label put in front.
struct LoadFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A value from the file as it appears in a message, in quotes and cut to a readable length.
std::string Q(const std::string& text) { return "\"" + Abbreviate(text, SceneLoader::kMaxQuoted) + "\""; }

// The parser itself keeps its own stack, but a file of nothing but brackets would still cost
// memory for every level; this pass finds such nesting before anything is built. Returns the
// line of the first bracket past the limit, or 0.
int LineBeyondDepth(const std::string& text, int limit) {
    int depth = 0, line = 1;
    // Brackets inside strings do not nest anything. `escaped` skips the character after a
    // backslash, so an escaped quote does not end the string and a bracket after it stays
    // uncounted.
    bool inString = false, escaped = false;
    for (char c : text) {
        if (c == '\n') ++line;
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return line;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return 0;
}

// How deeply a field's value nests, without recursing into it.
int DepthOf(const Json& v, int limit) {
    // An explicit stack of pointers into `v`. A plain number gives 0, [1, 2] gives 1 and [[1]]
    // gives 2. The walk stops at the first level past the limit, so the result is then limit + 1
    // and not the full depth.
    std::vector<std::pair<const Json*, int>> stack{{&v, 0}};
    int deepest = 0;
    while (!stack.empty()) {
        auto [j, d] = stack.back();
        stack.pop_back();
        if (!j->is_structured()) continue;
        deepest = std::max(deepest, d + 1);
        if (deepest > limit) return deepest;
        for (const Json& child : *j) stack.push_back({&child, d + 1});
    }
    return deepest;
}

Json ParseJson(const std::string& text, const std::string& label) {
    if (int line = LineBeyondDepth(text, SceneLoader::kMaxJsonDepth))
        throw LoadFailure(label + ": line " + std::to_string(line) + ": values nest more than " +
                          std::to_string(SceneLoader::kMaxJsonDepth) + " levels deep");
    try {
        return Json::parse(text);
    } catch (const std::exception& e) {
        throw LoadFailure(label + ": not valid JSON: " + e.what());
    }
}

// One scope of path resolution: a scene file's roots, or one prefab instance's root.
struct Scope {
    std::string file;
    std::vector<GameObject*> roots;  // scene scope
    GameObject* prefabRoot = nullptr;

    // Gives null when nothing matches, which ResolveAll reports. Inside a prefab the path starts
    // below the root, and "." or an empty path means the root itself. In a scene the first part
    // names a root object: "bus/door" finds the root bus and asks it for door.
    GameObject* Resolve(const std::string& path) const {
        if (prefabRoot) {
            if (path == "." || path.empty()) return prefabRoot;
            return prefabRoot->FindPath(path);
        }
        size_t slash = path.find('/');
        std::string head = path.substr(0, slash);
        for (GameObject* r : roots) {
            if (r->name != head) continue;
            if (slash == std::string::npos) return r;
            if (GameObject* g = r->FindPath(path.substr(slash + 1))) return g;
        }
        return nullptr;
    }
};

// A reference noted while fields load and resolved at the end. It shares ownership of its scope,
// because the builder has moved on to other scopes by then, and keeps its own copy of the place
// for the error message.
struct Pending {
    std::shared_ptr<Scope> scope;
    std::string path;
    std::string where;  // "file: object "a/b": Type.field"
    std::function<void(GameObject&)> apply;
};

// Serves one load. It is also the context handed to field loaders, so scope_ and where_ must
// describe the field at hand whenever one runs.
class Builder : public LoadContext {
public:
    Builder(Engine& e) : engine_(e) {}

    // The object named may not be built yet, so nothing is looked up here; the current scope and
    // place are kept with the callback.
    void DeferObject(const std::string& path, std::function<void(GameObject&)> apply) override {
        pending_.push_back({scope_, path, where_, std::move(apply)});
    }
    const std::string& fileName() const override { return scope_->file; }

    SceneLoader::Roots BuildScene(const Json& doc, const std::string& file) {
        scope_ = std::make_shared<Scope>();
        scope_->file = file;
        if (!doc.is_object()) Fail(file, "", "the file must hold a JSON object with \"objects\"");
        for (auto it = doc.begin(); it != doc.end(); ++it)
            if (it.key() != "objects") Fail(file, "", "unknown key " + Q(it.key()));
        if (!doc.contains("objects") || !doc["objects"].is_array())
            Fail(file, "", "\"objects\" must be a list of objects");
        SceneLoader::Roots roots;
        std::set<std::string> names;
        for (auto& o : doc["objects"]) {
            auto obj = BuildObject(o, file, "", 1);
            // Paths find a root by its name, so two alike would make references ambiguous.
            if (!names.insert(obj->name).second) Fail(file, obj->name, "duplicate object name " + Q(obj->name) + " at the top level");
            scope_->roots.push_back(obj.get());
            roots.push_back(std::move(obj));
        }
        // Waits until the last root is built, so a reference may point forward to a later object.
        // The raw pointers in the scope stay good because moving a unique_ptr does not move its
        // object.
        ResolveAll();
        return roots;
    }

private:
    [[noreturn]] static void Fail(const std::string& file, const std::string& path, const std::string& what) {
        throw LoadFailure(file + ": " + (path.empty() ? std::string() : "object " + Q(path) + ": ") + what);
    }

    static std::string Join(const std::string& parent, const std::string& name) {
        return parent.empty() ? name : parent + "/" + name;
    }

    // Each prefab file is read and parsed once per load, however often it is included.
    const Json& ReadPrefab(const std::string& ref, const std::string& file, const std::string& path) {
        // Prefab names are plain relative paths inside the assets folder.
        bool ok = !ref.empty() && ref.size() < 200 && ref.front() != '/' && ref.find("..") == std::string::npos &&
                  ref.find('\\') == std::string::npos;
        for (unsigned char c : ref) ok = ok && (std::isalnum(c) || c == '/' || c == '_' || c == '-');
        if (!ok) Fail(file, path, "bad prefab name " + Q(ref));
        if (auto it = prefabs_.find(ref); it != prefabs_.end()) return it->second;
        auto full = engine_.options().assetsDir / (ref + ".json");
        std::string why;
        auto text = ReadTextFile(full, kSceneFileLimit, &why);
        if (!text) {
            std::error_code ec;
            const bool missing = !std::filesystem::exists(full, ec);
            Fail(file, path, "prefab " + Q(ref) + (missing ? " not found (" : " cannot be read (") + why + ")");
        }
        return prefabs_.emplace(ref, ParseJson(*text, full.string())).first->second;
    }

    static const std::set<std::string>& ObjectKeys() {
        static const std::set<std::string> keys{"name", "tag", "active", "position", "rotation", "scale",
                                                "components", "children", "prefab", "overrides"};
        return keys;
    }

    // Writes just the keys that are present. For a prefab instance or an override, the others keep
    // the values the prefab gave them.
    void ApplyPose(GameObject& g, const Json& o, const std::string& file, const std::string& path) {
        auto vec = [&](const char* key, glm::vec3& out) {
            if (!o.contains(key)) return;
            const Json& v = o[key];
            if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number())
                Fail(file, path, std::string("\"") + key + "\" must be [x, y, z]");
            out = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
        };
        if (o.contains("tag")) {
            if (!o["tag"].is_string()) Fail(file, path, "\"tag\" must be a string");
            g.tag = o["tag"].get<std::string>();
        }
        if (o.contains("active")) {
            if (!o["active"].is_boolean()) Fail(file, path, "\"active\" must be true or false");
            g.SetActiveSelfDetached(o["active"].get<bool>());
        }
        vec("position", g.transform().localPosition);
        glm::vec3 euler{0.0f};
        if (o.contains("rotation")) {
            vec("rotation", euler);
            g.transform().localRotation = EulerDegrees(euler);
        }
        vec("scale", g.transform().localScale);
    }

    // With `mayOverride`, an entry whose type the object already has changes that component, and
    // other types are added. Without it each entry makes a new component, so a plain object can
    // list the same type twice.
    void ApplyComponents(GameObject& g, const Json& list, const std::string& file, const std::string& path,
                         bool mayOverride) {
        if (!list.is_array()) Fail(file, path, "\"components\" must be a list");
        auto& registry = ComponentRegistry::Global();
        for (auto& cj : list) {
            if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string())
                Fail(file, path, "every component needs a \"type\"");
            std::string type = cj["type"].get<std::string>();
            const TypeInfo* info = registry.Find(type);
            if (!info) Fail(file, path, "unknown component " + Q(type));
            Component* target = nullptr;
            // There is no early exit: with several components of the type, the last one is
            // changed.
            if (mayOverride)
                for (auto& c : g.components())
                    if (c->TypeName() == type) target = c.get();
            if (!target) {
                auto c = registry.Create(type);
                target = c.get();
                g.AddComponent(std::move(c));
            }
            for (auto it = cj.begin(); it != cj.end(); ++it) {
                if (it.key() == "type") continue;
                if (it.key() == "enabled") {
                    if (!it->is_boolean()) Fail(file, path, type + ".enabled: expected bool");
                    target->SetEnabled(it->get<bool>());
                    continue;
                }
                const FieldInfo* f = info->FindField(it.key());
                if (!f) Fail(file, path, "unknown field " + Q(it.key()) + " of " + type);
                // Set before the field loads, since DeferObject copies it. It reads like
                // main.json: object "bus/door": Mover.target.
                where_ = file + ": object " + Q(path) + ": " + type + "." + it.key();
                if (DepthOf(*it, SceneLoader::kMaxFieldDepth) > SceneLoader::kMaxFieldDepth)
                    throw LoadFailure(where_ + ": the value nests more than " +
                                      std::to_string(SceneLoader::kMaxFieldDepth) + " lists deep");
                // Both handlers add the place to the loader's complaint. The second covers the
                // JSON library's own errors, such as asking a string for a number.
                try {
                    f->load(*target, *it, *this);
                } catch (const FieldError& e) {
                    throw LoadFailure(where_ + ": " + e.what());
                } catch (const nlohmann::json::exception& e) {
                    throw LoadFailure(where_ + ": " + e.what());
                }
            }
        }
    }

    // `level` counts objects from the scene's top (prefab roots included); `depth` counts prefabs
    // inside prefabs.
    std::unique_ptr<GameObject> BuildObject(const Json& o, const std::string& file, const std::string& parentPath,
                                            int level, int depth = 0) {
        // A prefab that includes itself would recurse without end. The depth is passed on through
        // children too, so the cycle is caught wherever it sits.
        if (depth > 16) Fail(file, parentPath, "prefabs nest too deeply (a prefab that includes itself?)");
        if (level > SceneLoader::kMaxObjectDepth)
            Fail(file, parentPath, "objects nest more than " + std::to_string(SceneLoader::kMaxObjectDepth) + " levels deep");
        if (!o.is_object()) Fail(file, parentPath, "an object must be a JSON object");
        for (auto it = o.begin(); it != o.end(); ++it)
            if (!ObjectKeys().count(it.key())) Fail(file, parentPath, "unknown key " + Q(it.key()));
        // Stays empty only when the key is absent, as an empty string is refused. A prefab
        // instance may leave it out and keep the prefab's own name.
        std::string name;
        if (o.contains("name")) {
            if (!o["name"].is_string() || o["name"].get<std::string>().empty())
                Fail(file, parentPath, "\"name\" must be a non-empty string");
            name = o["name"].get<std::string>();
            if (name.find('/') != std::string::npos) Fail(file, parentPath, "object names cannot hold '/': " + Q(name));
        }

        std::unique_ptr<GameObject> g;
        std::string path;
        if (o.contains("prefab")) {
            if (!o["prefab"].is_string()) Fail(file, Join(parentPath, name), "\"prefab\" must be a string");
            std::string ref = o["prefab"].get<std::string>();
            const Json& pj = ReadPrefab(ref, file, Join(parentPath, name));
            std::string pfile = (engine_.options().assetsDir / (ref + ".json")).string();
            // The prefab's own references resolve inside it, so it gets a new scope and the outer
            // one is put back afterwards. prefabRoot can be set only once the root exists;
            // references recorded meanwhile share the scope and see it when ResolveAll runs.
            auto saved = scope_;
            scope_ = std::make_shared<Scope>();
            scope_->file = pfile;
            // The path starts empty and the file is the prefab's, so errors inside point into that
            // file. The level stays the same because the prefab's root takes this object's own
            // place.
            g = BuildObject(pj, pfile, "", level, depth + 1);
            scope_->prefabRoot = g.get();
            scope_ = saved;
            if (!name.empty()) g->name = name;
            path = Join(parentPath, g->name);
            ApplyPose(*g, o, file, path);
            // The instance's own references resolve from the including file, like its children.
            if (o.contains("components")) ApplyComponents(*g, o["components"], file, path, true);
            if (o.contains("overrides")) {
                const Json& ov = o["overrides"];
                if (!ov.is_object()) Fail(file, path, "\"overrides\" must map child paths to changes");
                // Runs after the instance's components and before its added children, so overrides
                // reach only objects the prefab brought and have the last word on them.
                for (auto it = ov.begin(); it != ov.end(); ++it) {
                    GameObject* t = it.key() == "." ? g.get() : g->FindPath(it.key());
                    if (!t) Fail(file, path, "override names no child " + Q(it.key()));
                    const Json& change = *it;
                    if (!change.is_object()) Fail(file, path, "override of " + Q(it.key()) + " must be an object");
                    for (auto ck = change.begin(); ck != change.end(); ++ck)
                        if (ck.key() != "active" && ck.key() != "position" && ck.key() != "rotation" &&
                            ck.key() != "scale" && ck.key() != "tag" && ck.key() != "components")
                            Fail(file, Join(path, it.key()), "an override cannot change " + Q(ck.key()));
                    ApplyPose(*t, change, file, Join(path, it.key()));
                    if (change.contains("components"))
                        ApplyComponents(*t, change["components"], file, Join(path, it.key()), true);
                }
            }
        } else {
            if (name.empty()) Fail(file, parentPath, "an object needs a \"name\"");
            path = Join(parentPath, name);
            // Counted as built, so prefabs that include each other many times over stop early.
            if (++objects_ > SceneLoader::kMaxObjects)
                Fail(file, path, "the scene builds more than " + std::to_string(SceneLoader::kMaxObjects) +
                                     " objects (prefabs included)");
            g = std::make_unique<GameObject>(engine_, name);
            ApplyPose(*g, o, file, path);
            if (o.contains("components")) ApplyComponents(*g, o["components"], file, path, false);
        }

        // Applies to both kinds: a prefab instance gets these beside the prefab's own children,
        // whose names are collected first so that a new child cannot repeat one.
        if (o.contains("children")) {
            const Json& ch = o["children"];
            if (!ch.is_array()) Fail(file, path, "\"children\" must be a list");
            std::set<std::string> names;
            for (auto& n : g->children()) names.insert(n->name);
            for (auto& cj : ch) {
                auto child = BuildObject(cj, file, path, level + 1, depth);
                if (!names.insert(child->name).second)
                    Fail(file, Join(path, child->name), "duplicate object name " + Q(child->name) + " under " + Q(path));
                g->AttachChildDetached(std::move(child));
            }
        }
        return g;
    }

    // Runs once the tree is complete. The first path without an object, or the first target a
    // callback refuses, ends the load with the place recorded at the time.
    void ResolveAll() {
        for (auto& p : pending_) {
            GameObject* target = p.scope->Resolve(p.path);
            if (!target) throw LoadFailure(p.where + ": no object at path " + Q(p.path));
            try {
                p.apply(*target);
            } catch (const FieldError& e) {
                throw LoadFailure(p.where + ": " + e.what());
            }
        }
        pending_.clear();
    }

    Engine& engine_;
    std::shared_ptr<Scope> scope_;
    std::string where_;
    std::vector<Pending> pending_;
    // Counts plain objects across the whole load. A prefab instance adds nothing itself, since its
    // recursion ends at a plain root that is counted.
    int objects_ = 0;
    // BuildObject holds a reference to an entry while nested prefabs add more; std::map keeps such
    // references valid, which a growing vector would not.
    std::map<std::string, Json> prefabs_;
};

}  // namespace

SceneLoader::SceneLoader(Engine& engine) : engine_(engine) {}

std::optional<SceneLoader::Roots> SceneLoader::LoadScene(const std::filesystem::path& file, std::string* error) {
    auto text = ReadTextFile(file, kSceneFileLimit, error);
    if (!text) return std::nullopt;
    return LoadSceneText(*text, file.string(), error);
}

// A new Builder for each call starts with an empty prefab cache and a zero object count. On
// failure the objects built so far are freed by their unique_ptrs as the exception unwinds.
std::optional<SceneLoader::Roots> SceneLoader::LoadSceneText(const std::string& text, const std::string& label,
                                                             std::string* error) {
    try {
        Json doc = ParseJson(text, label);
        Builder b(engine_);
        return b.BuildScene(doc, label);
    } catch (const LoadFailure& e) {
        // LoadFailure derives from std::exception, so it must be caught first, or its text would
        // get a second file name in front. A null `error` just drops the text.
        if (error) *error = e.what();
        return std::nullopt;
    } catch (const std::exception& e) {
        if (error) *error = label + ": " + e.what();
        return std::nullopt;
    }
}

}  // namespace sky
