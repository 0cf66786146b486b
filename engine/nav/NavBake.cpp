/*
 * Walks the JSON of a level scene and turns its colliders into plain geometry for BakeNavMesh:
 * triangles for the floor and one point set per obstacle. A Collector carries the result and the
 * first error while Walk descends from each root, multiplying local poses into world matrices, and
 * AddComponent sorts each component into floor, obstacle or nothing. Points are stored already in
 * world space, so the baker needs no transforms. The Read functions fall back to a default when a
 * field is missing, so scene text may leave fields out.
 */
#include "engine/nav/NavBake.h"

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include "engine/core/BoundedJson.h"
#include "engine/core/Layers.h"
#include "engine/nav/NavMesh.h"

namespace engine {
namespace {

using json = nlohmann::json;

// Roots are depth 0, so 65 levels pass and the 66th fails the bake; this bounds Walk's recursion.
constexpr int kMaxDepth = 64;

glm::vec3 ReadVec3(const json& j, const char* key, glm::vec3 def) {
    auto it = j.find(key);
    if (it == j.end()) return def;
    if (it->is_array() && it->size() == 3 && (*it)[0].is_number() && (*it)[1].is_number() &&
        (*it)[2].is_number())
        return {(*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>()};
    if (it->is_object()) return {it->value("x", def.x), it->value("y", def.y), it->value("z", def.z)};
    return def;
}

float ReadFloat(const json& j, const char* key, float def) {
    auto it = j.find(key);
    return it != j.end() && it->is_number() ? it->get<float>() : def;
}

bool ReadBool(const json& j, const char* key, bool def) {
    auto it = j.find(key);
    return it != j.end() && it->is_boolean() ? it->get<bool>() : def;
}

// Rotation from Euler degrees, composed the way Transform::SetLocalEulerAngles does.
glm::quat EulerDegrees(const glm::vec3& e) {
    return glm::quat(glm::radians(e));
}

// A rotation given as a quaternion [x, y, z, w] or as Euler degrees [x, y, z].
glm::quat ReadRotation(const json& j, const char* key) {
    auto it = j.find(key);
    if (it != j.end() && it->is_array() && it->size() == 4) {
        bool numbers = true;
        for (const auto& v : *it) numbers = numbers && v.is_number();
        if (numbers) {
            // JSON lists w last, while glm's constructor takes it first. [0, 0, 0, 2] is
            // normalised to the identity, and a near-zero quaternion becomes the identity instead
            // of being divided by its length.
            glm::quat q((*it)[3].get<float>(), (*it)[0].get<float>(), (*it)[1].get<float>(),
                        (*it)[2].get<float>());
            const float len = glm::length(q);
            return len > 1e-6f ? q / len : glm::quat(1, 0, 0, 0);
        }
    }
    return EulerDegrees(ReadVec3(j, key, glm::vec3(0.0f)));
}

// Local pose: the "Transform" component of the object tree format (localPosition, localRotation, localScale)
// or a "transform" object (position, rotation, scale).
glm::mat4 LocalMatrix(const json& obj) {
    glm::vec3 pos(0.0f), scl(1.0f);
    glm::quat rot(1, 0, 0, 0);
    auto comps = obj.find("components");
    bool found = false;
    if (comps != obj.end() && comps->is_array()) {
        for (const auto& c : *comps) {
            if (!c.is_object() || c.value("type", "") != "Transform") continue;
            pos = ReadVec3(c, "localPosition", pos);
            rot = ReadRotation(c, "localRotation");
            scl = ReadVec3(c, "localScale", scl);
            found = true;
            break;
        }
    }
    auto t = obj.find("transform");
    if (!found && t != obj.end() && t->is_object()) {
        pos = ReadVec3(*t, "position", pos);
        rot = ReadRotation(*t, "rotation");
        scl = ReadVec3(*t, "scale", scl);
    }
    // Applied right to left: with scale 2, no rotation and position (5, 0, 0), the local point (1,
    // 0, 0) lands at (7, 0, 0).
    return glm::translate(glm::mat4(1.0f), pos) * glm::mat4_cast(rot) * glm::scale(glm::mat4(1.0f), scl);
}

bool IsFloorLayer(const json& obj) {
    auto it = obj.find("layer");
    if (it == obj.end()) return false;
    std::string name;
    if (it->is_string())
        name = it->get<std::string>();
    else if (it->is_number_integer())
        name = Layers::LayerToName(it->get<int>());
    return name == "Floor" || name == "Ground";
}

glm::vec3 Apply(const glm::mat4& m, const glm::vec3& p) {
    return glm::vec3(m * glm::vec4(p, 1.0f));
}

// The bits of i pick the sign per axis: i = 5 gives +x, -y, +z. All eight corners are needed
// because in a rotated box any of them can set the outline or the height range.
void BoxPoints(const glm::mat4& m, const glm::vec3& c, const glm::vec3& size, std::vector<glm::vec3>& out) {
    const glm::vec3 h = size * 0.5f;
    for (int i = 0; i < 8; ++i)
        out.push_back(Apply(m, c + glm::vec3(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z)));
}

// Points on a sphere's outline, on the circle around y plus the poles; enough for an x/z footprint.
void SpherePoints(const glm::vec3& centre, float radius, std::vector<glm::vec3>& out) {
    // At 16 sides, cos(pi / 16) is about 0.981, so radius 1 puts the corners at about 1.02 and the
    // middles of the edges at 1.
    constexpr int kSides = 16;
    // Circumscribe the circle so the polygon never cuts less than the sphere.
    const float r = radius / std::cos(glm::pi<float>() / kSides);
    for (int i = 0; i < kSides; ++i) {
        const float a = 2.0f * glm::pi<float>() * i / kSides;
        out.push_back(centre + glm::vec3(std::cos(a) * r, 0.0f, std::sin(a) * r));
    }
    // The poles add nothing to the x/z hull but carry the lowest and highest y, from which the
    // baker takes the height range to block.
    out.push_back(centre + glm::vec3(0, radius, 0));
    out.push_back(centre - glm::vec3(0, radius, 0));
}

// A column's length is the scale along that axis; for scales 1, 3 and 2 the result is 3, so a
// round collider is grown to its widest rather than squashed.
float MaxAbsScale(const glm::mat4& m) {
    return std::max(
        {glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])), glm::length(glm::vec3(m[2]))});
}

struct Collector {
    NavGeometry geo;
    std::string error;

    bool Walk(const json& obj, const glm::mat4& parent, int depth) {
        if (!obj.is_object()) return error = "scene object is not an object", false;
        if (depth > kMaxDepth) return error = "scene nesting too deep", false;
        // Returns true, because an inactive object is skipped with its children and is no error.
        if (!ReadBool(obj, "active", true)) return true;
        const glm::mat4 world = parent * LocalMatrix(obj);
        const bool floor = IsFloorLayer(obj);
        bool movable = false;
        auto comps = obj.find("components");
        if (comps != obj.end() && comps->is_array()) {
            // Settled before any component is added, since the Rigidbody may be listed after the
            // collider it affects. It counts for this object alone; children are judged by their
            // own components.
            for (const auto& c : *comps)
                if (c.is_object() && c.value("type", "") == "Rigidbody" && !ReadBool(c, "isKinematic", false))
                    movable = true;
            for (const auto& c : *comps)
                if (c.is_object()) AddComponent(c, world, floor, movable);
        }
        auto kids = obj.find("children");
        if (kids != obj.end() && kids->is_array())
            for (const auto& k : *kids)
                if (!Walk(k, world, depth + 1)) return false;
        return true;
    }

    void AddComponent(const json& c, const glm::mat4& world, bool floor, bool movable) {
        const std::string type = c.value("type", "");
        if (!ReadBool(c, "enabled", true)) return;
        // Handled ahead of the trigger and movable tests, so neither keeps a NavMeshObstacle from
        // cutting the floor.
        if (type == "NavMeshObstacle") {
            std::vector<glm::vec3> pts;
            BoxPoints(world, ReadVec3(c, "center", glm::vec3(0.0f)), ReadVec3(c, "size", glm::vec3(1.0f)),
                      pts);
            geo.obstacles.push_back(std::move(pts));
            return;
        }
        if (type != "BoxCollider" && type != "SphereCollider" && type != "CapsuleCollider") return;
        if (ReadBool(c, "isTrigger", false)) return;
        const glm::vec3 centre = ReadVec3(c, "center", glm::vec3(0.0f));
        if (type == "BoxCollider" && floor) {
            const glm::vec3 h = ReadVec3(c, "size", glm::vec3(1.0f)) * 0.5f;
            const int base = static_cast<int>(geo.floorVerts.size());
            const glm::vec3 corners[4] = {
                {-h.x, h.y, -h.z}, {-h.x, h.y, h.z}, {h.x, h.y, h.z}, {h.x, h.y, -h.z}};
            for (const auto& k : corners) geo.floorVerts.push_back(Apply(world, centre + k));
            // Wind the top face so its normal points up after the transform.
            const glm::vec3 n = glm::cross(geo.floorVerts[base + 1] - geo.floorVerts[base],
                                           geo.floorVerts[base + 2] - geo.floorVerts[base]);
            if (n.y >= 0.0f)
                geo.floorTris.insert(geo.floorTris.end(),
                                     {base, base + 1, base + 2, base, base + 2, base + 3});
            else
                geo.floorTris.insert(geo.floorTris.end(),
                                     {base, base + 2, base + 1, base, base + 3, base + 2});
            return;
        }
        if (movable || floor) return;
        std::vector<glm::vec3> pts;
        if (type == "BoxCollider") {
            BoxPoints(world, centre, ReadVec3(c, "size", glm::vec3(1.0f)), pts);
        } else {
            const float radius = ReadFloat(c, "radius", 0.5f) * MaxAbsScale(world);
            if (type == "SphereCollider") {
                SpherePoints(Apply(world, centre), radius, pts);
            } else {
                const int dir = static_cast<int>(ReadFloat(c, "direction", 1.0f));
                // Half the distance between the end spheres, in local units: height 2 and radius
                // 0.5 give 0.5. A height below twice the radius gives 0, and the capsule becomes a
                // sphere.
                const float half =
                    std::max(0.0f, ReadFloat(c, "height", 2.0f) * 0.5f - ReadFloat(c, "radius", 0.5f));
                glm::vec3 axis(0.0f);
                axis[dir >= 0 && dir <= 2 ? dir : 1] = half;
                // The two outlines go into one point set, and the baker's hull joins them along
                // the capsule.
                SpherePoints(Apply(world, centre + axis), radius, pts);
                SpherePoints(Apply(world, centre - axis), radius, pts);
            }
        }
        geo.obstacles.push_back(std::move(pts));
    }
};

}  // namespace

// out is emptied first, so a failed bake leaves no stale bytes. A scene without floor passes the
// checks here and is refused by BakeNavMesh.
bool BakeLevelNavMesh(std::string_view sceneJson, std::vector<std::uint8_t>& out, std::string* error,
                      const NavBakeSettings& settings) {
    out.clear();
    json scene = ParseJsonBounded(sceneJson);
    if (scene.is_discarded() || !scene.is_object()) {
        if (error) *error = "level scene is not valid JSON";
        return false;
    }
    auto roots = scene.find("roots");
    if (roots == scene.end() || !roots->is_array()) {
        if (error) *error = "level scene has no roots";
        return false;
    }
    Collector col;
    for (const auto& r : *roots)
        if (!col.Walk(r, glm::mat4(1.0f), 0)) {
            if (error) *error = col.error;
            return false;
        }
    return BakeNavMesh(col.geo, out, error, settings);
}

}  // namespace engine
