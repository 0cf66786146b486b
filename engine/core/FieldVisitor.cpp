/*
 * Carries component fields to and from JSON, one key per field. The reading half looks each name
 * up in the object it was given, checks the whole value and only then stores it; on a mismatch it
 * adds a message to errors_ and the next field can still load. The writing half sets the key,
 * replacing an earlier value. Both keep a reference to the caller's JSON, which must outlive them.
 * The array layouts of the two halves have to match, or saved values load into the wrong
 * components.
 */
#include "engine/core/FieldVisitor.h"

#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace engine {

using nlohmann::json;

namespace {
// The pointer leads into obj and is good only while that JSON stays unchanged. Anything but an
// object yields null, so a visitor over an array treats each field as missing.
const json* Member(const json& obj, std::string_view name) {
    if (!obj.is_object()) return nullptr;
    auto it = obj.find(name);
    return it == obj.end() ? nullptr : &*it;
}

// Checks every element before it writes one, so a failure leaves out alone. A short but allowed
// array fills only the front: the Color [1, 0.5, 0] leaves the caller's f[3] at its preset 1,
// which becomes the alpha.
bool Floats(const json& j, float* out, size_t n, size_t minimum) {
    if (!j.is_array() || j.size() < minimum || j.size() > n) return false;
    for (size_t i = 0; i < j.size(); ++i)
        if (!j[i].is_number()) return false;
    for (size_t i = 0; i < j.size(); ++i) out[i] = j[i].get<float>();
    return true;
}

json FloatArray(const float* v, size_t n) {
    json a = json::array();
    for (size_t i = 0; i < n; ++i) a.push_back(v[i]);
    return a;
}
}  // namespace

JsonReadVisitor::JsonReadVisitor(const json& object) : object_(object) {}

// Each early return leaves v as it was. The test is evaluated after the null check, so it may use
// j freely.
#define TAMBLE_READ_SCALAR(Type, test)                                                 \
    void JsonReadVisitor::Visit(std::string_view name, Type& v) {                      \
        const json* j = Member(object_, name);                                         \
        if (!j) return;                                                                \
        if (!(test)) {                                                                 \
            errors_.push_back("field '" + std::string(name) + "' has the wrong type"); \
            return;                                                                    \
        }                                                                              \
        v = j->get<Type>();                                                            \
    }

// A JSON 2.0 is refused for integer fields, while a JSON 2 is accepted for float fields.
// 3000000000 fails the int test (above 2147483647) and passes the uint32 one. The int64 test looks
// at unsigned values separately, because one above INT64_MAX would turn negative in the cast.
TAMBLE_READ_SCALAR(bool, j->is_boolean())
TAMBLE_READ_SCALAR(int, j->is_number_integer() && j->get<std::int64_t>() >= INT32_MIN &&
                            j->get<std::int64_t>() <= INT32_MAX)
TAMBLE_READ_SCALAR(std::int64_t, j->is_number_integer() &&
                                     !(j->is_number_unsigned() && j->get<std::uint64_t>() > INT64_MAX))
TAMBLE_READ_SCALAR(std::uint32_t, j->is_number_integer() && j->get<std::int64_t>() >= 0 &&
                                      j->get<std::int64_t>() <= UINT32_MAX)
TAMBLE_READ_SCALAR(float, j->is_number())
TAMBLE_READ_SCALAR(double, j->is_number())
TAMBLE_READ_SCALAR(std::string, j->is_string())
#undef TAMBLE_READ_SCALAR

#define TAMBLE_READ_FLOATS(Type, n, minimum, assign)                                   \
    void JsonReadVisitor::Visit(std::string_view name, Type& v) {                      \
        const json* j = Member(object_, name);                                         \
        if (!j) return;                                                                \
        float f[4] = {0, 0, 0, 1};                                                     \
        if (!Floats(*j, f, n, minimum)) {                                              \
            errors_.push_back("field '" + std::string(name) + "' has the wrong type"); \
            return;                                                                    \
        }                                                                              \
        assign;                                                                        \
    }

TAMBLE_READ_FLOATS(glm::vec2, 2, 2, (v = {f[0], f[1]}))
TAMBLE_READ_FLOATS(glm::vec3, 3, 3, (v = {f[0], f[1], f[2]}))
TAMBLE_READ_FLOATS(glm::vec4, 4, 4, (v = {f[0], f[1], f[2], f[3]}))
TAMBLE_READ_FLOATS(glm::quat, 4, 4, (v = glm::quat(f[3], f[0], f[1], f[2])))
TAMBLE_READ_FLOATS(Color, 4, 3, (v = Color(f[0], f[1], f[2], f[3])))
#undef TAMBLE_READ_FLOATS

void JsonReadVisitor::Visit(std::string_view name, std::vector<std::string>& v) {
    const json* j = Member(object_, name);
    if (!j) return;
    bool ok = j->is_array();
    // One element that is not a string rejects the whole list; an empty array passes and empties
    // the field.
    if (ok)
        for (auto& e : *j) ok = ok && e.is_string();
    if (!ok) {
        errors_.push_back("field '" + std::string(name) + "' has the wrong type");
        return;
    }
    v = j->get<std::vector<std::string>>();
}

void JsonReadVisitor::Visit(std::string_view name, GameObjectRef& v) {
    const json* j = Member(object_, name);
    if (!j) return;
    if (!j->is_string()) {
        errors_.push_back("field '" + std::string(name) + "' has the wrong type");
        return;
    }
    // Only the path is loaded. The old object is dropped so that it cannot disagree with the new
    // path before that is resolved.
    v.path = j->get<std::string>();
    v.object.reset();
}

JsonWriteVisitor::JsonWriteVisitor(json& object, const Transform* root) : object_(object), root_(root) {}

void JsonWriteVisitor::Visit(std::string_view name, bool& v) {
    object_[std::string(name)] = v;
}
void JsonWriteVisitor::Visit(std::string_view name, int& v) {
    object_[std::string(name)] = v;
}
void JsonWriteVisitor::Visit(std::string_view name, std::int64_t& v) {
    object_[std::string(name)] = v;
}
void JsonWriteVisitor::Visit(std::string_view name, std::uint32_t& v) {
    object_[std::string(name)] = v;
}
void JsonWriteVisitor::Visit(std::string_view name, float& v) {
    object_[std::string(name)] = v;
}
void JsonWriteVisitor::Visit(std::string_view name, double& v) {
    object_[std::string(name)] = v;
}
void JsonWriteVisitor::Visit(std::string_view name, std::string& v) {
    object_[std::string(name)] = v;
}
void JsonWriteVisitor::Visit(std::string_view name, glm::vec2& v) {
    object_[std::string(name)] = FloatArray(&v.x, 2);
}
void JsonWriteVisitor::Visit(std::string_view name, glm::vec3& v) {
    object_[std::string(name)] = FloatArray(&v.x, 3);
}
void JsonWriteVisitor::Visit(std::string_view name, glm::vec4& v) {
    object_[std::string(name)] = FloatArray(&v.x, 4);
}
void JsonWriteVisitor::Visit(std::string_view name, glm::quat& v) {
    // Copied by name, so the stored order is x, y, z, w whatever glm's memory layout. The reader
    // passes f[3] first because the glm::quat constructor takes w first.
    float f[4] = {v.x, v.y, v.z, v.w};
    object_[std::string(name)] = FloatArray(f, 4);
}
void JsonWriteVisitor::Visit(std::string_view name, Color& v) {
    float f[4] = {v.r, v.g, v.b, v.a};
    object_[std::string(name)] = FloatArray(f, 4);
}
void JsonWriteVisitor::Visit(std::string_view name, std::vector<std::string>& v) {
    object_[std::string(name)] = v;
}

void JsonWriteVisitor::Visit(std::string_view name, GameObjectRef& v) {
    std::string path;
    if (GameObject* go = v.object.get()) {
        Transform* t = go->transform();
        if (root_ && t->IsChildOf(root_)) {
            // Relative path from the root.
            std::vector<std::string> parts;
            // Collects names upwards, Hand and then Body, and the reversed loop below joins them
            // to Body/Hand. The IsChildOf test must come before this walk, which ends only at
            // root_. No names means t is root_ itself.
            for (const Transform* c = t; c != root_; c = c->parent()) parts.push_back(c->gameObject()->name);
            if (parts.empty()) path = ".";
            for (auto it = parts.rbegin(); it != parts.rend(); ++it) path += (path.empty() ? "" : "/") + *it;
        } else {
            path = go->path();
        }
    } else {
        // A reference without a live object keeps its stored path, so loading and saving again
        // does not lose it.
        path = v.path;
    }
    object_[std::string(name)] = path;
}

}  // namespace engine
