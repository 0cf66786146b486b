/*
 * Builds CPU triangle meshes from fixed primitive shapes or from JSON text. The shape helpers fill
 * vertices, normals and uv in parallel, so one index means the same corner in all three, and
 * triangles holds index triples into them. Build picks a helper and gives back a fresh mesh, while
 * Primitive keeps one shared copy of each shape. A mesh takes its version from a common counter at
 * construction, so code that later edits the vectors directly has to call MarkChanged itself.
 */
#include "engine/render/Mesh.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/BoundedJson.h"

namespace engine {
namespace {

constexpr float kPi = 3.14159265358979323846f;

// right and up are half edges: the Quad primitive passes 0.5 along x and y and gets a 1x1 face.
// Indices start from the current vertex count, which lets several calls append to one mesh.
void AddQuad(Mesh& m, glm::vec3 center, glm::vec3 right, glm::vec3 up, glm::vec3 normal) {
    uint32_t base = static_cast<uint32_t>(m.vertices.size());
    glm::vec3 corners[4] = {center - right - up, center + right - up, center + right + up,
                            center - right + up};
    glm::vec2 uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i) {
        m.vertices.push_back(corners[i]);
        m.normals.push_back(normal);
        m.uv.push_back(uvs[i]);
    }
    // Counter-clockwise seen from the side the normal points to.
    if (glm::dot(glm::cross(right, up), normal) >= 0) {
        m.triangles.insert(m.triangles.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    } else {
        // The Quad primitive lands here: cross(+x, +y) is +z while its normal is -z, so the last
        // two indices of each triangle swap.
        m.triangles.insert(m.triangles.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
    }
}

Mesh BuildCube() {
    Mesh m;
    const glm::vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int a = 0; a < 3; ++a) {
        for (float s : {1.0f, -1.0f}) {
            glm::vec3 n = axes[a] * s;
            // Taking the next two axes in cyclic order makes cross(r, u) point along +axis, so
            // AddQuad keeps its order for s = 1 and flips it for s = -1. The six quads share no
            // vertices (24 in all), because a cube corner needs a different normal for each of its
            // three faces.
            glm::vec3 r = axes[(a + 1) % 3] * 0.5f;
            glm::vec3 u = axes[(a + 2) % 3] * 0.5f;
            AddQuad(m, n * 0.5f, r, u, n);
        }
    }
    return m;
}

// Latitude/longitude sphere, with the option of stretching the two halves apart (capsule).
Mesh BuildRoundBody(float radius, float halfStretch, int slices, int stacks) {
    Mesh m;
    for (int i = 0; i <= stacks; ++i) {
        float v = static_cast<float>(i) / stacks;
        float phi = v * kPi;  // 0 at the top
        float y = std::cos(phi) * radius;
        float ring = std::sin(phi) * radius;
        // The ring at i = stacks / 2 goes with the upper half and the next one with the lower, so
        // the band between them becomes the capsule's side. With radius 0.5 and halfStretch 0.5
        // the poles land at y = 1 and y = -1.
        float offset = (i <= stacks / 2) ? halfStretch : -halfStretch;
        // The last column repeats the first position with u = 1; reusing the first column would
        // run the texture backwards across the closing slice.
        for (int j = 0; j <= slices; ++j) {
            float u = static_cast<float>(j) / slices;
            float theta = u * 2.0f * kPi;
            glm::vec3 n(std::cos(theta) * std::sin(phi), std::cos(phi), std::sin(theta) * std::sin(phi));
            m.vertices.push_back({std::cos(theta) * ring, y + offset, std::sin(theta) * ring});
            m.normals.push_back(n);
            m.uv.push_back({u, 1.0f - v});
        }
    }
    int row = slices + 1;
    for (int i = 0; i < stacks; ++i) {
        for (int j = 0; j < slices; ++j) {
            // b lies one ring below a, and d and c are their neighbours in the next slice. With 24
            // slices a row is 25 vertices, so the first cell is a = 0, b = 25, c = 26, d = 1.
            uint32_t a = i * row + j, b = a + row, c = b + 1, d = a + 1;
            m.triangles.insert(m.triangles.end(), {a, d, b, d, c, b});
        }
    }
    return m;
}

Mesh BuildCylinder(int slices) {
    Mesh m;
    const float r = 0.5f, h = 1.0f;
    for (int j = 0; j <= slices; ++j) {
        float u = static_cast<float>(j) / slices;
        float t = u * 2.0f * kPi;
        glm::vec3 n(std::cos(t), 0, std::sin(t));
        m.vertices.push_back({n.x * r, h, n.z * r});
        m.normals.push_back(n);
        m.uv.push_back({u, 1});
        m.vertices.push_back({n.x * r, -h, n.z * r});
        m.normals.push_back(n);
        m.uv.push_back({u, 0});
    }
    for (int j = 0; j < slices; ++j) {
        uint32_t a = 2 * j, b = a + 1, c = a + 2, d = a + 3;
        m.triangles.insert(m.triangles.end(), {a, c, b, c, d, b});
    }
    // The caps get their own vertices, since the rim needs a straight up or down normal here and a
    // sideways one on the wall.
    for (float s : {1.0f, -1.0f}) {
        uint32_t center = static_cast<uint32_t>(m.vertices.size());
        m.vertices.push_back({0, h * s, 0});
        m.normals.push_back({0, s, 0});
        m.uv.push_back({0.5f, 0.5f});
        for (int j = 0; j <= slices; ++j) {
            float t = static_cast<float>(j) / slices * 2.0f * kPi;
            m.vertices.push_back({std::cos(t) * r, h * s, std::sin(t) * r});
            m.normals.push_back({0, s, 0});
            m.uv.push_back({0.5f + std::cos(t) * 0.5f, 0.5f + std::sin(t) * 0.5f});
        }
        for (int j = 0; j < slices; ++j) {
            uint32_t a = center + 1 + j, b = a + 1;
            // Angles grow from +x toward +z, which makes center, b, a face +y; the bottom cap
            // needs the opposite order to face -y.
            if (s > 0) {
                m.triangles.insert(m.triangles.end(), {center, b, a});
            } else {
                m.triangles.insert(m.triangles.end(), {center, a, b});
            }
        }
    }
    return m;
}

Mesh BuildPlane() {
    Mesh m;
    const int cells = 10;
    for (int i = 0; i <= cells; ++i) {
        for (int j = 0; j <= cells; ++j) {
            float x = -5.0f + j, z = -5.0f + i;
            m.vertices.push_back({x, 0, z});
            m.normals.push_back({0, 1, 0});
            m.uv.push_back({static_cast<float>(j) / cells, static_cast<float>(i) / cells});
        }
    }
    for (int i = 0; i < cells; ++i) {
        for (int j = 0; j < cells; ++j) {
            uint32_t a = i * (cells + 1) + j, b = a + 1, c = a + cells + 1, d = c + 1;
            m.triangles.insert(m.triangles.end(), {a, c, b, b, c, d});
        }
    }
    return m;
}

}  // namespace

uint64_t Mesh::NextVersion() {
    static uint64_t counter = 0;
    return ++counter;
}

Bounds Mesh::bounds() const {
    if (vertices.empty()) return Bounds{};
    // Seeding from the first vertex rather than from zero keeps the origin out of the box when the
    // mesh lies away from it.
    glm::vec3 lo = vertices[0], hi = vertices[0];
    for (const auto& v : vertices) {
        lo = glm::min(lo, v);
        hi = glm::max(hi, v);
    }
    return BoundsFromMinMax(lo, hi);
}

Mesh Mesh::Build(PrimitiveType type) {
    Mesh m;
    switch (type) {
        case PrimitiveType::Cube:
            m = BuildCube();
            m.name = "Cube";
            break;
        case PrimitiveType::Sphere:
            m = BuildRoundBody(0.5f, 0.0f, 24, 16);
            m.name = "Sphere";
            break;
        case PrimitiveType::Capsule:
            m = BuildRoundBody(0.5f, 0.5f, 24, 16);
            m.name = "Capsule";
            break;
        case PrimitiveType::Cylinder:
            m = BuildCylinder(24);
            m.name = "Cylinder";
            break;
        case PrimitiveType::Plane:
            m = BuildPlane();
            m.name = "Plane";
            break;
        case PrimitiveType::Quad:
            AddQuad(m, {0, 0, 0}, {0.5f, 0, 0}, {0, 0.5f, 0}, {0, 0, -1});
            m.name = "Quad";
            break;
    }
    return m;
}

const Mesh& Mesh::Primitive(PrimitiveType type) {
    // All six are built on the first call and looked up by the enum's number, so this list must
    // stay in the order of PrimitiveType.
    static const Mesh meshes[] = {Build(PrimitiveType::Sphere),   Build(PrimitiveType::Capsule),
                                  Build(PrimitiveType::Cylinder), Build(PrimitiveType::Cube),
                                  Build(PrimitiveType::Plane),    Build(PrimitiveType::Quad)};
    return meshes[static_cast<int>(type)];
}

// Matching is exact and case-sensitive; Box is a second name for Cube.
std::optional<PrimitiveType> Mesh::PrimitiveFromName(std::string_view name) {
    static const std::pair<std::string_view, PrimitiveType> names[] = {
        {"Sphere", PrimitiveType::Sphere},     {"Capsule", PrimitiveType::Capsule},
        {"Cylinder", PrimitiveType::Cylinder}, {"Cube", PrimitiveType::Cube},
        {"Box", PrimitiveType::Cube},          {"Plane", PrimitiveType::Plane},
        {"Quad", PrimitiveType::Quad}};
    for (const auto& [n, t] : names) {
        if (n == name) return t;
    }
    return std::nullopt;
}

std::optional<Mesh> Mesh::FromJson(std::string_view text, std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<Mesh> {
        if (error) *error = why;
        return std::nullopt;
    };
    nlohmann::json j = ParseJsonBounded(text);
    if (j.is_discarded() || !j.is_object()) return fail("mesh: not a JSON object");
    // An absent key counts as success with out left empty, which is how normals and uv stay
    // optional; vertices therefore needs its own check for empty.
    auto floats = [&](const char* key, size_t group, std::vector<float>& out) -> bool {
        if (!j.contains(key)) return true;
        const auto& a = j[key];
        if (!a.is_array() || a.size() % group != 0) return false;
        for (const auto& v : a) {
            if (!v.is_number()) return false;
            out.push_back(v.get<float>());
        }
        return true;
    };
    std::vector<float> pos, nor, uvs;
    if (!floats("vertices", 3, pos) || pos.empty()) return fail("mesh: bad or missing vertices");
    if (!floats("normals", 3, nor) || (!nor.empty() && nor.size() != pos.size()))
        return fail("mesh: normals do not match vertices");
    // Compares vertex counts, not lengths: 12 position values are 4 vertices and need 8 uv values.
    if (!floats("uv", 2, uvs) || (!uvs.empty() && uvs.size() / 2 != pos.size() / 3))
        return fail("mesh: uv do not match vertices");
    Mesh m;
    m.name = j.value("name", std::string("mesh"));
    size_t count = pos.size() / 3;
    for (size_t i = 0; i < count; ++i) {
        m.vertices.push_back({pos[3 * i], pos[3 * i + 1], pos[3 * i + 2]});
        m.normals.push_back(nor.empty() ? glm::vec3(0, 1, 0)
                                        : glm::vec3(nor[3 * i], nor[3 * i + 1], nor[3 * i + 2]));
        m.uv.push_back(uvs.empty() ? glm::vec2(0) : glm::vec2(uvs[2 * i], uvs[2 * i + 1]));
    }
    if (!j.contains("triangles") || !j["triangles"].is_array() || j["triangles"].size() % 3 != 0)
        return fail("mesh: triangles must be a list of index triples");
    for (const auto& v : j["triangles"]) {
        // The unsigned test turns away negative and fractional numbers. The range is checked at 64
        // bits before narrowing, as 4294967296 would otherwise become index 0.
        if (!v.is_number_unsigned() || v.get<uint64_t>() >= count)
            return fail("mesh: triangle index out of range");
        m.triangles.push_back(static_cast<uint32_t>(v.get<uint64_t>()));
    }
    return m;
}

}  // namespace engine
