/*
 * Finds scene objects by name, sets their layers, parents, copies, empties and tints them, and
 * adds a point-to-line distance and a logging bridge. The name lookups defined here end in
 * FindBelow, and the BindTo overloads end in the one that takes both a position and a rotation.
 * The bridge functions read the static util pointer at each call, so a service installed later
 * takes effect from the next call on.
 */
#include "framework/core/Util.h"

#include <glm/geometric.hpp>

#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"

namespace framework {

using engine::GameObject;
using engine::Transform;

namespace {
// Depth-first search, parent before children, ending at the first match. Unless includeInactive is
// set, an inactive object hides its whole subtree. The starting object is passed down unchanged as
// root, so that it can be passed over as a match while its children are still searched.
GameObject* FindBelow(GameObject* go, GameObject* root, std::string_view name, bool includeInactive,
                      bool includeRoot) {
    if (!includeInactive && !go->activeSelf()) return nullptr;
    if (go->name == name && (includeRoot || go != root)) return go;
    for (Transform* c : go->transform()->children())
        if (GameObject* hit = FindBelow(c->gameObject(), root, name, includeInactive, includeRoot))
            return hit;
    return nullptr;
}
}  // namespace

GameObject* Util::Find(GameObject* root, std::string_view name, bool includeInactive, bool includeRoot) {
    if (!root) return nullptr;
    // FindBelow looks only at each object's own active flag, so an inactive ancestor above root
    // has to be ruled out here.
    if (!includeInactive && !root->activeInHierarchy()) return nullptr;
    return FindBelow(root, root, name, includeInactive, includeRoot);
}

GameObject* Util::Find(Transform* root, std::string_view name, bool includeInactive, bool includeRoot) {
    return root ? Find(root->gameObject(), name, includeInactive, includeRoot) : nullptr;
}

void Util::SetLayer(GameObject* go, std::string_view layerName) {
    if (!go) return;
    int layer = engine::Layers::NameToLayer(layerName);
    if (layer < 0) {
        engine::Log::Error("Unknown layer '" + std::string(layerName) + "' for " + go->name);
        return;
    }
    go->layer = layer;
}

void Util::SetLayerRecursively(GameObject* go, std::string_view layerName) {
    if (!go) return;
    int layer = engine::Layers::NameToLayer(layerName);
    // The name is resolved once before the walk, so an unknown layer leaves the whole tree as it
    // was.
    if (layer < 0) {
        engine::Log::Error("Unknown layer '" + std::string(layerName) + "' for " + go->name);
        return;
    }
    std::vector<GameObject*> stack{go};
    while (!stack.empty()) {
        GameObject* g = stack.back();
        stack.pop_back();
        g->layer = layer;
        // The order of visits does not matter, since each object gets the same layer.
        for (Transform* c : g->transform()->children()) stack.push_back(c->gameObject());
    }
}

void Util::BindTo(Transform* src, Transform* dst) {
    BindTo(src, dst, glm::vec3(0.f));
}

void Util::BindTo(Transform* src, Transform* dst, const glm::vec3& localPosition) {
    BindTo(src, dst, localPosition, glm::quat(1.f, 0.f, 0.f, 0.f));
}

void Util::BindTo(Transform* src, Transform* dst, const glm::vec3& localPosition,
                  const glm::quat& localRotation) {
    if (!src) return;
    // The parent comes first so that the local position and rotation set next are relative to dst.
    // Local scale is not written here.
    src->SetParent(dst, false);
    src->SetLocalPosition(localPosition);
    src->SetLocalRotation(localRotation);
}

void Util::BindTo(Transform* src, Transform* dst, std::string_view boneName) {
    if (!src || !dst) return;
    // The root is excluded, so a dst that itself bears the bone's name is not taken for the bone.
    GameObject* bone = Find(dst, boneName, true, false);
    if (!bone) {
        engine::Log::Warn("BindTo: no bone '" + std::string(boneName) + "' under " + dst->gameObject()->name);
        return;
    }
    BindTo(src, bone->transform());
}

std::vector<GameObject*> Util::BindToAllWithPrefix(const engine::Template* templ,
                                                   std::string_view srcBoneName, Transform* dstRoot,
                                                   std::string_view dstNamePrefix) {
    std::vector<GameObject*> result;
    if (!templ || !dstRoot) return result;
    // Hierarchy order, root and inactive objects included; the list is taken before copies are bound in.
    std::vector<GameObject*> walk;
    std::vector<Transform*> stack{dstRoot};
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        walk.push_back(t->gameObject());
        // Pushed in reverse so that the stack pops children in their own order: with children A
        // and B the walk is root, A, everything below A, then B.
        for (auto it = t->children().rbegin(); it != t->children().rend(); ++it) stack.push_back(*it);
    }
    // Walking the finished list keeps objects inside a new copy from being matched by the prefix
    // and receiving copies of their own.
    for (GameObject* bone : walk) {
        if (!bone->name.starts_with(dstNamePrefix)) continue;
        GameObject* copy = engine::Instantiate(*templ);
        // A failed copy ends the whole run, and the copies bound so far are returned.
        if (!copy) return result;
        GameObject* srcBone = Find(copy, srcBoneName, true, false);
        if (!srcBone) return result;  // the copy stays in the scene, unparented and not listed
        BindTo(copy->transform(), bone->transform());
        // BindTo has reset the copy's root; this clears the offset, rotation and scale that the
        // template gave the source bone relative to its own parent.
        srcBone->transform()->SetLocalPosition(glm::vec3(0.f));
        srcBone->transform()->SetLocalRotation(glm::quat(1.f, 0.f, 0.f, 0.f));
        srcBone->transform()->SetLocalScale(glm::vec3(1.f));
        result.push_back(copy);
    }
    return result;
}

GameObject* Util::CloneGo(const CloneGoData& data) {
    GameObject* copy = nullptr;
    if (data.templ)
        copy = engine::Instantiate(*data.templ, data.parant);
    else if (data.original)
        copy = engine::Instantiate(data.original, data.parant);
    // Null when no source is given or the copy fails; the templated CloneGo tests for this before
    // adding its component.
    if (!copy) return nullptr;
    if (!data.name.empty()) copy->name = data.name;
    copy->SetActive(data.active);
    RefreshShaderForEditor(copy);
    return copy;
}

void Util::DestroyAllChildren(GameObject* go, bool immediately) {
    if (!go) return;
    // The children are collected first because destroying one can change the list being walked.
    // Refs are used because destroying one child may also end a later one, which the null test
    // then skips.
    std::vector<engine::Ref<GameObject>> children;
    for (Transform* c : go->transform()->children()) children.emplace_back(c->gameObject());
    for (auto& c : children) {
        if (!c) continue;
        if (immediately)
            engine::DestroyImmediate(c.get());
        else
            engine::Destroy(c.get());
    }
}

void Util::DestroyAllChildren(engine::Component* c, bool immediately) {
    if (c) DestroyAllChildren(c->gameObject(), immediately);
}

void Util::StopFX(GameObject* go, engine::ParticleSystemStopBehavior behavior) {
    if (!go) return;
    for (engine::ParticleSystem* ps : go->GetComponentsInChildren<engine::ParticleSystem>(true))
        ps->Stop(behavior);
}

void Util::SetColor(GameObject* go, const engine::Color& color) {
    if (!go) return;
    for (engine::Renderer* r : go->GetComponentsInChildren<engine::Renderer>(true)) r->SetColor(color);
}

float Util::DistancePoint2Line(const glm::vec3& linePoint, const glm::vec3& lineDirection,
                               const glm::vec3& point) {
    glm::vec3 d = point - linePoint;
    float len = glm::length(lineDirection);
    // A zero direction defines no line and would divide by zero below, so the distance to
    // linePoint is returned.
    if (len == 0.f) return glm::length(d);
    // The cross product with a unit direction has the perpendicular distance as its length: for
    // point (3, 4, 0) and a line through the origin along (2, 0, 0) it is (0, 0, -4), so the
    // result is 4.
    return glm::length(glm::cross(d, lineDirection / len));
}

std::string Util::GetTransformHieraichyPath(const GameObject* go) {
    return go ? go->path() : std::string("null");
}

void Util::RefreshShaderForEditor(GameObject* go) {
    if (util) util->RefreshShaderForEditor(go);
}

bool Util::IsNowWebGLEditor() {
    return util ? util->IsNowWebGLEditor() : false;
}

void Util::Log(const std::string& message) {
    if (util) util->Log(message);
}

void Util::LogWarning(const std::string& message) {
    // The bridge has no separate level for warnings, so it gets the message as a plain line, while
    // the engine log gets the text that LogSafe returns.
    if (util) util->Log(message);
    engine::Log::Warn(engine::LogSafe(message, 2000));
}

void Util::LogError(const std::string& message) {
    if (util) util->Log(message);
    engine::Log::Error(engine::LogSafe(message, 2000));
}

}  // namespace framework
