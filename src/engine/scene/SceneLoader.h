#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"

namespace sky {

class Engine;

// Builds detached object trees from scene and prefab files (JSON), binding every component field
// through the component registry. Any fault (unknown component, field, handler or path, wrong type,
// duplicate name at one level, broken JSON) fails the whole load with one message naming the file,
// the object path and the field.
//
// File format. A scene file: {"objects": [OBJECT, ...]}. A prefab file: one OBJECT.
// OBJECT: {"name", "tag", "active", "position" [x,y,z], "rotation" [x,y,z] (degrees),
//          "scale" [x,y,z], "components": [{"type": "Name", field: value, ...}], "children": [...]}
// A prefab instance: {"prefab": "levels/level01", ...own keys override the prefab root's...,
//          "overrides": {"child/path": {"active": false, "components": [{"type": ..., field: ...}]}}}
// References name objects by path: in a scene file from its root objects ("Canvas/Home/Play"), in a
// prefab file from the prefab's root ("Finish/EndPointCamera"; "." is the root itself).
//
// Limits, far above what the game's own files use and far below what would exhaust the stack or
// the memory; past one, the load fails with the file, the object path and the limit.
class SceneLoader {
public:
    static constexpr int kMaxJsonDepth = 20000;    // brackets inside brackets, anywhere in a file
    static constexpr int kMaxObjectDepth = 64;     // objects inside objects, prefabs included
    static constexpr int kMaxFieldDepth = 32;      // lists inside one field's value
    static constexpr int kMaxObjects = 50000;      // objects built from one scene, prefabs included
    static constexpr size_t kMaxQuoted = 512;      // bytes of a value quoted in a message

    explicit SceneLoader(Engine& engine);

    using Roots = std::vector<std::unique_ptr<GameObject>>;
    std::optional<Roots> LoadScene(const std::filesystem::path& file, std::string* error);
    // For tests and fuzzing: the same from text; `label` stands for the file name in messages.
    std::optional<Roots> LoadSceneText(const std::string& text, const std::string& label, std::string* error);

private:
    Engine& engine_;
};

}  // namespace sky
