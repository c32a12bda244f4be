#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Registry.h"

namespace sky {

class MeshLibrary;
class TextureLibrary;

// A model read from a glTF 2.0 file (.gltf with its buffers, or .glb). Every node that has a mesh
// becomes one made mesh, "<prefix>/<node name>", with the node's transform from the file baked in
// and the primitives' material colours multiplied into the vertex colours; every image the
// materials use becomes a made texture "<prefix>/<image name>". glTF is right-handed, the game
// left-handed: X is mirrored on the way in, which also turns glTF's counter-clockwise faces into
// the clockwise ones the renderer draws.
//
// As a component it loads `file` (under the assets folder) when it wakes, unless something is
// already kept under `prefix` (the bus models are read once and shared by the showroom, the home
// page and the driving scene). A file that cannot be read logs one line naming it and the reason;
// the objects naming its meshes then draw nothing.
class GltfModel : public Component {
public:
    std::string file;    // "models/bus1.gltf"
    std::string prefix;  // "bus1"

    struct Result {
        bool ok = false;
        std::string error;                  // "<file>: <what is wrong>" when not ok
        std::vector<std::string> meshes;    // names added, in node order
        std::vector<std::string> textures;
    };
    // Reads the file and adds what it holds; on any error nothing is added.
    static Result Load(const std::filesystem::path& path, const std::string& prefix, MeshLibrary& meshes,
                       TextureLibrary& textures);

    const Result& result() const { return result_; }

    void Awake() override;

    static void Reflect(TypeBuilder<GltfModel>& t);

private:
    Result result_;
};

}  // namespace sky
