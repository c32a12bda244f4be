/*
 * Checks and loads the names a MeshRenderer refers to, and registers its fields. Built-in meshes
 * and patterns are compared with fixed lists, while a mesh name with a '/' is accepted unseen
 * because its mesh may be made later. Both names use custom loaders, so an unknown one raises a
 * FieldError instead of being stored.
 */
#include "engine/render/MeshRenderer.h"

#include <array>
#include <string_view>

#include "engine/render/MeshLibrary.h"

namespace sky {

namespace {
constexpr std::array<std::string_view, 5> kMeshes{"box", "cylinder", "wedge", "plane", "sphere"};
constexpr std::array<std::string_view, 5> kPatterns{"none", "road", "edge", "checker", "grass"};

// Writes `out` only on an exact, case-sensitive match; otherwise it keeps its old value and the
// error lists the accepted names.
template <size_t N>
void LoadName(std::string& out, const Json& j, const std::array<std::string_view, N>& names, const char* what) {
    if (!j.is_string()) detail::WrongType(what, j);
    std::string v = j.get<std::string>();
    for (auto n : names)
        if (n == v) {
            out = v;
            return;
        }
    std::string all;
    for (auto n : names) all += (all.empty() ? "" : ", ") + std::string(n);
    throw FieldError(std::string("unknown ") + what + " \"" + v + "\" (expected one of " + all + ")");
}
}  // namespace

// True for a made name such as "level/road" even when no such mesh exists yet; "bx" is false.
bool MeshRenderer::IsKnownMesh(const std::string& name) {
    if (MeshLibrary::IsMadeName(name)) return true;
    for (auto n : kMeshes)
        if (n == name) return true;
    return false;
}

bool MeshRenderer::IsKnownPattern(const std::string& name) {
    for (auto n : kPatterns)
        if (n == name) return true;
    return false;
}

void MeshRenderer::Reflect(TypeBuilder<MeshRenderer>& t) {
    // A misspelt mesh or pattern would otherwise draw silently wrong; make it a load error.
    t.Custom(
         "mesh", "mesh name",
         [](MeshRenderer& m, const Json& j, LoadContext&) {
             // The type is tested before the value is read as a string. Anything that is not a
             // made name, including a non-string, goes to LoadName, which reports it.
             if (j.is_string() && MeshLibrary::IsMadeName(j.get<std::string>()))
                 m.mesh = j.get<std::string>();
             else
                 LoadName(m.mesh, j, kMeshes, "mesh");
         },
         [](MeshRenderer& d, const MeshRenderer& s, const CloneMap&) { d.mesh = s.mesh; })
        .Field("color", &MeshRenderer::color)
        .Field("emissive", &MeshRenderer::emissive)
        .Custom(
            "pattern", "pattern name",
            [](MeshRenderer& m, const Json& j, LoadContext&) { LoadName(m.pattern, j, kPatterns, "pattern"); },
            [](MeshRenderer& d, const MeshRenderer& s, const CloneMap&) { d.pattern = s.pattern; })
        .Field("texture", &MeshRenderer::texture)
        .Field("textureScale", &MeshRenderer::textureScale)
        .Field("castShadows", &MeshRenderer::castShadows);
}

}  // namespace sky
