/*
 * Turns a glTF file into meshes and textures held by the two libraries. Load parses the file,
 * walks the node tree while multiplying transforms downwards, and has BuildMesh flatten a node's
 * primitives through the bounds-checked accessor readers. Results wait in local lists until the
 * whole file has passed, and only then go to the libraries, meshes first. The helpers report
 * trouble by throwing, which Load turns into a Result with an error text. Awake skips the reading
 * when the mesh library already holds something under the prefix.
 */
#include "engine/scene/GltfModel.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/Engine.h"
#include "engine/platform/Log.h"
#include "engine/render/MeshLibrary.h"
#include "engine/render/TextureLibrary.h"

// The one place the glTF reader and its PNG decoder are compiled; kept static so nothing else in
// the program can collide with them.
#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#include <tiny_gltf.h>

namespace sky {

namespace {

// Thrown by the helpers and caught in Load, which puts the file name in front, so `what` holds
// just the reason.
struct LoadError {
    std::string what;
};

[[noreturn]] void Fail(std::string what) { throw LoadError{std::move(what)}; }

// Reads accessor `index` as `width` floats per element (normalised integers become 0..1).
std::vector<float> ReadFloats(const tinygltf::Model& m, int index, int width, const char* what) {
    if (index < 0 || index >= static_cast<int>(m.accessors.size()))
        Fail(std::string(what) + ": no accessor " + std::to_string(index));
    const tinygltf::Accessor& a = m.accessors[static_cast<size_t>(index)];
    if (a.sparse.isSparse) Fail(std::string(what) + ": sparse accessors are not supported");
    int comps = tinygltf::GetNumComponentsInType(static_cast<uint32_t>(a.type));
    // Three components are also taken where four are wanted, so RGB vertex colours pass as RGBA.
    // Otherwise the count must match: a width of 2 refuses a VEC3.
    if (comps < 1 || comps > 4 || (comps != width && !(width == 4 && comps == 3)))
        Fail(std::string(what) + ": accessor " + std::to_string(index) + " has the wrong type");
    int size = tinygltf::GetComponentSizeInBytes(static_cast<uint32_t>(a.componentType));
    if (size <= 0) Fail(std::string(what) + ": unknown component type");
    if (a.bufferView < 0 || a.bufferView >= static_cast<int>(m.bufferViews.size()))
        Fail(std::string(what) + ": accessor " + std::to_string(index) + " has no buffer view");
    const tinygltf::BufferView& v = m.bufferViews[static_cast<size_t>(a.bufferView)];
    if (v.buffer < 0 || v.buffer >= static_cast<int>(m.buffers.size())) Fail(std::string(what) + ": no buffer");
    const std::vector<unsigned char>& data = m.buffers[static_cast<size_t>(v.buffer)].data;
    size_t stride = v.byteStride ? v.byteStride : static_cast<size_t>(size * comps);
    size_t start = v.byteOffset + a.byteOffset;
    // The last element needs only its own bytes, not a whole stride. Three VEC3 float elements
    // with stride 32 starting at byte 12 need 12 + 32 * 2 + 12 = 88 bytes. An empty accessor needs
    // none, and testing for it keeps count - 1 from wrapping around.
    size_t need = a.count == 0 ? 0 : start + stride * (a.count - 1) + static_cast<size_t>(size * comps);
    // The range must fit the view as well as the buffer, so an accessor cannot run on into a
    // neighbouring view. The loop below relies on this and checks no offsets itself.
    if (need > data.size() || v.byteOffset + v.byteLength > data.size() || need > v.byteOffset + v.byteLength)
        Fail(std::string(what) + ": accessor " + std::to_string(index) + " reaches past its buffer");
    // Four-wide output starts at 1 so that the alpha a three-component accessor leaves unwritten
    // means opaque.
    std::vector<float> out(a.count * static_cast<size_t>(width), width == 4 ? 1.0f : 0.0f);
    for (size_t e = 0; e < a.count; ++e) {
        const unsigned char* p = data.data() + start + e * stride;
        for (int c = 0; c < comps; ++c) {
            const unsigned char* q = p + c * size;
            float f = 0.0f;
            switch (a.componentType) {
                case TINYGLTF_COMPONENT_TYPE_FLOAT: std::memcpy(&f, q, 4); break;
                // A normalised byte of 51 gives 0.2; without the flag it stays 51.
                case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: f = *q / (a.normalized ? 255.0f : 1.0f); break;
                case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
                    uint16_t s;
                    std::memcpy(&s, q, 2);
                    f = s / (a.normalized ? 65535.0f : 1.0f);
                    break;
                }
                default: Fail(std::string(what) + ": unsupported component type");
            }
            out[e * static_cast<size_t>(width) + static_cast<size_t>(c)] = f;
        }
    }
    return out;
}

// Widens 8, 16 and 32-bit indices to 32 bits. The values are not compared with a vertex count
// here; BuildMesh does that, as it knows how many vertices the primitive has.
std::vector<uint32_t> ReadIndices(const tinygltf::Model& m, int index) {
    if (index < 0 || index >= static_cast<int>(m.accessors.size())) Fail("indices: no accessor " + std::to_string(index));
    const tinygltf::Accessor& a = m.accessors[static_cast<size_t>(index)];
    if (a.sparse.isSparse) Fail("indices: sparse accessors are not supported");
    if (a.type != TINYGLTF_TYPE_SCALAR) Fail("indices: accessor is not scalar");
    int size = tinygltf::GetComponentSizeInBytes(static_cast<uint32_t>(a.componentType));
    if (size != 1 && size != 2 && size != 4) Fail("indices: unsupported component type");
    if (a.bufferView < 0 || a.bufferView >= static_cast<int>(m.bufferViews.size())) Fail("indices: no buffer view");
    const tinygltf::BufferView& v = m.bufferViews[static_cast<size_t>(a.bufferView)];
    if (v.buffer < 0 || v.buffer >= static_cast<int>(m.buffers.size())) Fail("indices: no buffer");
    const std::vector<unsigned char>& data = m.buffers[static_cast<size_t>(v.buffer)].data;
    size_t stride = v.byteStride ? v.byteStride : static_cast<size_t>(size);
    size_t start = v.byteOffset + a.byteOffset;
    size_t need = a.count == 0 ? 0 : start + stride * (a.count - 1) + static_cast<size_t>(size);
    if (need > data.size() || need > v.byteOffset + v.byteLength) Fail("indices: accessor reaches past its buffer");
    std::vector<uint32_t> out(a.count);
    for (size_t e = 0; e < a.count; ++e) {
        const unsigned char* q = data.data() + start + e * stride;
        uint32_t x = 0;
        if (size == 1) x = *q;
        else if (size == 2) { uint16_t s; std::memcpy(&s, q, 2); x = s; }
        else std::memcpy(&x, q, 4);
        out[e] = x;
    }
    return out;
}

glm::mat4 LocalMatrix(const tinygltf::Node& n) {
    if (n.matrix.size() == 16) {
        glm::mat4 m;
        for (int i = 0; i < 16; ++i) glm::value_ptr(m)[i] = static_cast<float>(n.matrix[static_cast<size_t>(i)]);
        return m;  // glTF stores columns first, as GLM does
    }
    // Built as T * R * S, so a point is scaled first, then turned, then moved; in another order
    // the scale or rotation would act on the translation too. A part missing from the file counts
    // as identity.
    glm::mat4 m(1.0f);
    if (n.translation.size() == 3)
        m = glm::translate(m, glm::vec3(n.translation[0], n.translation[1], n.translation[2]));
    // glTF stores the quaternion as x, y, z, w while this GLM constructor takes w first, hence
    // element 3 in front.
    if (n.rotation.size() == 4)
        m *= glm::mat4_cast(glm::quat(static_cast<float>(n.rotation[3]), static_cast<float>(n.rotation[0]),
                                      static_cast<float>(n.rotation[1]), static_cast<float>(n.rotation[2])));
    if (n.scale.size() == 3) m = glm::scale(m, glm::vec3(n.scale[0], n.scale[1], n.scale[2]));
    return m;
}

glm::vec4 BaseColor(const tinygltf::Model& m, int material) {
    // White is neutral in BuildMesh's multiplication, so a primitive without a material keeps its
    // vertex colours unchanged.
    if (material < 0 || material >= static_cast<int>(m.materials.size())) return glm::vec4(1.0f);
    const auto& f = m.materials[static_cast<size_t>(material)].pbrMetallicRoughness.baseColorFactor;
    if (f.size() != 4) return glm::vec4(1.0f);
    return glm::vec4(f[0], f[1], f[2], f[3]);
}

// One node's mesh: its primitives in one MeshData, in the game's frame.
MeshData BuildMesh(const tinygltf::Model& m, const tinygltf::Mesh& mesh, const glm::mat4& world) {
    const glm::mat4 mirror = glm::scale(glm::mat4(1.0f), glm::vec3(-1.0f, 1.0f, 1.0f));
    // The mirror stands on the left, so it acts last: a node at x = 2 ends up at x = -2 with its
    // whole shape reflected.
    const glm::mat4 toGame = mirror * world;
    // Normals need the inverse transpose, or a non-uniform scale would tilt them off their
    // surface. It may change their length, so they are normalised again below.
    const glm::mat3 normalMat = glm::transpose(glm::inverse(glm::mat3(toGame)));
    // A node transform that itself mirrors would turn the faces inside out; keep them outward.
    const bool flip = glm::determinant(glm::mat3(toGame)) > 0.0f;
    MeshData out;
    for (const tinygltf::Primitive& p : mesh.primitives) {
        if (p.mode != -1 && p.mode != TINYGLTF_MODE_TRIANGLES) Fail("mesh \"" + mesh.name + "\": only triangles are supported");
        auto pos = p.attributes.find("POSITION");
        if (pos == p.attributes.end()) Fail("mesh \"" + mesh.name + "\": a primitive has no POSITION");
        std::vector<float> P = ReadFloats(m, pos->second, 3, "POSITION");
        size_t count = P.size() / 3;
        // Reads an optional attribute. A missing one gives an empty vector; one whose count
        // differs from POSITION fails, since the vertex loop indexes the arrays side by side.
        auto attr = [&](const char* name, int width) {
            auto it = p.attributes.find(name);
            if (it == p.attributes.end()) return std::vector<float>{};
            std::vector<float> v = ReadFloats(m, it->second, width, name);
            if (v.size() != count * static_cast<size_t>(width)) Fail(std::string(name) + ": count differs from POSITION");
            return v;
        };
        std::vector<float> N = attr("NORMAL", 3), T = attr("TEXCOORD_0", 2), C = attr("COLOR_0", 4);
        glm::vec4 base = BaseColor(m, p.material);
        // Primitives share one vertex list, while their indices count from their own zero. If
        // earlier ones left 24 vertices, index 0 of this one is written as 24.
        auto first = static_cast<uint32_t>(out.vertices.size());
        for (size_t i = 0; i < count; ++i) {
            MeshData::Vertex v;
            v.position = glm::vec3(toGame * glm::vec4(P[i * 3], P[i * 3 + 1], P[i * 3 + 2], 1.0f));
            if (!N.empty()) {
                glm::vec3 n = normalMat * glm::vec3(N[i * 3], N[i * 3 + 1], N[i * 3 + 2]);
                float len = glm::length(n);
                v.normal = len > 0.0f ? n / len : glm::vec3(0, 1, 0);
            }
            if (!T.empty()) v.uv = glm::vec2(T[i * 2], T[i * 2 + 1]);
            glm::vec4 c = base;
            if (!C.empty()) c *= glm::vec4(C[i * 4], C[i * 4 + 1], C[i * 4 + 2], C[i * 4 + 3]);
            // Clamped before the conversion, as a product above 1 would not fit a byte; 0.2
            // becomes 51.
            v.color = glm::u8vec4(glm::round(glm::clamp(c, 0.0f, 1.0f) * 255.0f));
            out.vertices.push_back(v);
        }
        std::vector<uint32_t> idx;
        if (p.indices >= 0) {
            idx = ReadIndices(m, p.indices);
        } else {
            idx.resize(count);
            for (size_t i = 0; i < count; ++i) idx[i] = static_cast<uint32_t>(i);
        }
        if (idx.size() % 3 != 0) Fail("mesh \"" + mesh.name + "\": indices do not make whole triangles");
        for (size_t i = 0; i < idx.size(); i += 3) {
            // An ordinary node has a positive determinant, which the X mirror makes negative, so
            // flip is false and corners go out as 0, 1, 2. A node scaled by -1 on one axis brings
            // the product back above zero; its triangles go out as 0, 2, 1 to keep the same
            // facing.
            for (int k : {0, flip ? 2 : 1, flip ? 1 : 2}) {
                uint32_t x = idx[i + static_cast<size_t>(k)];
                // Checked before `first` is added, as an index past this primitive's vertices
                // could otherwise land on another primitive's.
                if (x >= count) Fail("mesh \"" + mesh.name + "\": index " + std::to_string(x) + " is past its vertices");
                out.indices.push_back(first + x);
            }
        }
    }
    // Without normals in the file, each face's own (the renderer lights by them).
    return out;
}

}  // namespace

GltfModel::Result GltfModel::Load(const std::filesystem::path& path, const std::string& prefix, MeshLibrary& meshes,
                                  TextureLibrary& textures) {
    Result r;
    const std::string label = path.filename().string();
    try {
        // The slash divides prefix from node name in the made names, and Awake searches by it, so
        // a prefix may not hold one.
        if (prefix.empty() || prefix.find('/') != std::string::npos) Fail("the prefix must be one word without '/'");
        std::error_code ec;
        // The error_code form answers false for a path it cannot query instead of throwing a
        // filesystem exception, which the handler below would not catch.
        if (!std::filesystem::is_regular_file(path, ec)) Fail("no such file");
        tinygltf::Model model;
        tinygltf::TinyGLTF reader;
        std::string err, warn;
        std::string ext = path.extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
        bool ok = ext == ".glb" ? reader.LoadBinaryFromFile(&model, &err, &warn, path.string())
                                : reader.LoadASCIIFromFile(&model, &err, &warn, path.string());
        if (!ok) {
            while (!err.empty() && (err.back() == '\n' || err.back() == ' ')) err.pop_back();
            Fail(err.empty() ? "not a glTF file" : err);
        }

        std::vector<std::pair<std::string, MeshData>> made;
        std::set<std::string> names;
        // Goes down one branch with the parent's accumulated transform. A node without a mesh
        // still passes its transform on to its children. The depth limit ends a loop of nodes that
        // list each other; a node with a mesh reached twice fails on its repeated name.
        std::function<void(int, const glm::mat4&, int)> visit = [&](int index, const glm::mat4& parent, int depth) {
            if (index < 0 || index >= static_cast<int>(model.nodes.size())) Fail("no node " + std::to_string(index));
            if (depth > 64) Fail("nodes nest too deep (a loop?)");
            const tinygltf::Node& node = model.nodes[static_cast<size_t>(index)];
            glm::mat4 world = parent * LocalMatrix(node);
            if (node.mesh >= 0) {
                if (node.mesh >= static_cast<int>(model.meshes.size())) Fail("node \"" + node.name + "\": no such mesh");
                std::string name = node.name.empty() ? "node" + std::to_string(index) : node.name;
                if (name.find('/') != std::string::npos) Fail("node \"" + name + "\": a node name may not hold '/'");
                if (!names.insert(name).second) Fail("two nodes are named \"" + name + "\"");
                made.emplace_back(prefix + "/" + name, BuildMesh(model, model.meshes[static_cast<size_t>(node.mesh)], world));
            }
            for (int child : node.children) visit(child, world, depth + 1);
        };
        std::vector<int> roots;
        if (!model.scenes.empty()) {
            // A missing or out-of-range default scene falls back to the first one.
            size_t s = model.defaultScene >= 0 && model.defaultScene < static_cast<int>(model.scenes.size())
                           ? static_cast<size_t>(model.defaultScene) : 0;
            roots = model.scenes[s].nodes;
        } else {
            // No scene: every node no other node lists as a child.
            std::vector<bool> child(model.nodes.size(), false);
            for (const auto& n : model.nodes)
                for (int c : n.children)
                    if (c >= 0 && c < static_cast<int>(child.size())) child[static_cast<size_t>(c)] = true;
            for (size_t i = 0; i < child.size(); ++i)
                if (!child[i]) roots.push_back(static_cast<int>(i));
        }
        for (int n : roots) visit(n, glm::mat4(1.0f), 0);
        // Also reached when a file without scenes has only nodes in a closed loop: each is then a
        // child, which leaves no roots.
        if (made.empty()) Fail("no node has a mesh");

        std::vector<std::pair<std::string, TextureImage>> images;
        for (size_t i = 0; i < model.images.size(); ++i) {
            const tinygltf::Image& im = model.images[i];
            if (im.width <= 0 || im.height <= 0 || im.bits != 8 || (im.component != 3 && im.component != 4))
                Fail("image " + std::to_string(i) + " is not 8-bit RGB or RGBA");
            TextureImage t{im.width, im.height, {}};
            size_t px = static_cast<size_t>(im.width) * static_cast<size_t>(im.height);
            if (im.image.size() < px * static_cast<size_t>(im.component)) Fail("image " + std::to_string(i) + " is cut short");
            t.rgba.resize(px * 4);
            for (size_t k = 0; k < px; ++k) {
                // RGB source pixels are 3 bytes apart and the output's 4, so pixel 2 is read from
                // byte 6 and written at byte 8.
                for (int c = 0; c < 3; ++c) t.rgba[k * 4 + static_cast<size_t>(c)] = im.image[k * static_cast<size_t>(im.component) + static_cast<size_t>(c)];
                t.rgba[k * 4 + 3] = im.component == 4 ? im.image[k * 4 + 3] : 255;
            }
            std::string name = im.name.empty() ? "image" + std::to_string(i) : im.name;
            if (name.find('/') != std::string::npos) Fail("image \"" + name + "\": a name may not hold '/'");
            images.emplace_back(prefix + "/" + name, std::move(t));
        }

        for (auto& [name, data] : made) {
            // The name is recorded only after a successful Add, so the handler removes just what
            // this call put in, and not a mesh that was there before.
            if (!meshes.Add(name, std::move(data))) Fail("mesh \"" + name + "\" was refused");
            r.meshes.push_back(name);
        }
        // Textures come last, with no Fail after them, so the handler has only meshes to take
        // back.
        for (auto& [name, image] : images) {
            textures.Add(name, std::move(image));
            r.textures.push_back(name);
        }
        r.ok = true;
    } catch (const LoadError& e) {
        for (const std::string& n : r.meshes) meshes.Remove(n);
        r.meshes.clear();
        r.textures.clear();
        r.error = label + ": " + e.what;
    }
    return r;
}

void GltfModel::Awake() {
    MeshLibrary& lib = engine().meshes();
    const std::string start = prefix + "/";
    // Relies on entries() being ordered by name: if the first key not below "bus1/" does not start
    // with it, no key does. The slash belongs to the search, so "bus10/body" does not count as
    // bus1.
    auto it = lib.entries().lower_bound(start);
    if (!prefix.empty() && it != lib.entries().end() && it->first.compare(0, start.size(), start) == 0) {
        // The name lists stay empty here, as this component added nothing itself.
        result_.ok = true;
        return;
    }
    result_ = Load(engine().options().assetsDir / file, prefix, lib, engine().textures());
    if (!result_.ok) Log("model " + file + " not loaded: " + result_.error);
}

void GltfModel::Reflect(TypeBuilder<GltfModel>& t) {
    t.Field("file", &GltfModel::file).Field("prefix", &GltfModel::prefix);
}

}  // namespace sky
