#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Bounds.h"

namespace engine {

enum class PrimitiveType { Sphere, Capsule, Cylinder, Cube, Plane, Quad };

// Renderers answer the same axis-aligned box type as colliders.
inline Bounds BoundsFromMinMax(const glm::vec3& lo, const glm::vec3& hi) {
    Bounds b;
    b.center = (lo + hi) * 0.5f;
    b.extents = (hi - lo) * 0.5f;
    return b;
}

// Triangle mesh on the CPU; backends upload it on first draw and again when `version` changes.
class Mesh {
public:
    std::string name;
    std::vector<glm::vec3> vertices;
    std::vector<glm::vec3> normals;
    std::vector<glm::vec2> uv;
    std::vector<uint32_t> triangles;
    std::vector<Color> colors;  // per vertex; empty means white

    Mesh() : version_(NextVersion()) {}

    // Changes with every edit and is unique across meshes, so a backend knows its uploaded copy is stale.
    uint64_t version() const { return version_; }
    void MarkChanged() { version_ = NextVersion(); }
    void Clear() {
        vertices.clear();
        normals.clear();
        uv.clear();
        triangles.clear();
        colors.clear();
        MarkChanged();
    }
    Bounds bounds() const;

    // Unit primitives centred on the origin: cube 1x1x1, sphere diameter 1, capsule and cylinder
    // height 2 and diameter 1 (y up), plane 10x10 on x/z facing +y, quad 1x1 on x/y facing -z.
    static const Mesh& Primitive(PrimitiveType type);
    static Mesh Build(PrimitiveType type);
    static std::optional<PrimitiveType> PrimitiveFromName(std::string_view name);

    // Simple mesh asset: {"vertices":[x,y,z,...], "normals":[...], "uv":[u,v,...], "triangles":[i,...]}.
    // Returns nothing when the text is malformed or an index is out of range.
    static std::optional<Mesh> FromJson(std::string_view text, std::string* error = nullptr);

    static uint64_t NextVersion();

private:
    uint64_t version_;
};

}  // namespace engine
