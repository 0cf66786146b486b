/*
 * Keeps objects in a parent/child tree and converts between local and world poses. Local position,
 * rotation and scale are the stored truth; world values are derived by walking up through the
 * parents, and only the world matrix is cached. World setters convert their input to local values,
 * and changes to the pose must end in Moved, which drops the cached matrices from here down and
 * stamps UI trees. An object is listed either in its parent's children or, without a parent, in
 * its scene's roots, and SetParent and SetSiblingIndex keep those lists in step.
 */
#include "engine/core/Transform.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"

namespace engine {

Transform::~Transform() = default;

std::uint64_t Transform::NextUIStamp() {
    static std::uint64_t clock = 0;  // only grows, across engine resets too
    return ++clock;
}

void Transform::StampUIRoot() {
    const std::uint64_t stamp = NextUIStamp();
    uiOwnStamp_ = stamp;
    // The walk starts at this transform, so its two stamps end up equal. An ancestor gets just the
    // tree stamp, which then is newer than its own stamp and shows that the change was below it.
    for (Transform* t = this; t; t = t->parent_) t->uiStamp_ = stamp;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_) return;
    // IsChildOf is true for the transform itself, so making it its own parent is refused here too.
    if (parent && parent->IsChildOf(this)) {
        Log::Error("SetParent refused: " + gameObject()->name +
                   " cannot become a child of its own descendant");
        return;
    }
    GameObject* go = gameObject();
    Scene* oldScene = go->scene();
    // The world pose and active state must be read before parent_ changes, because they depend on
    // the old ancestors.
    glm::vec3 wp = position();
    glm::quat wr = rotation();
    glm::vec3 ws = lossyScale();
    bool wasActive = go->activeInHierarchy();
    internal::HierarchyChanged();
    MarkUIChanged();  // the tree it leaves
    if (parent_) {
        auto& s = parent_->children_;
        s.erase(std::remove(s.begin(), s.end(), this), s.end());
    } else {
        ObjectStore::RemoveRoot(go);
    }
    parent_ = parent;
    // Cached matrices here and below still contain the old parent's, so they go even when the
    // local values are kept.
    InvalidateWorld();
    if (parent) {
        parent->children_.push_back(this);
    } else {
        // A detached object stays in the scene it was in; the active scene is the fallback when it
        // had none.
        Scene* s = oldScene ? oldScene : SceneManager::ActiveScene();
        go->scene_ = s;
        s->roots_.push_back(go);
    }
    if (worldPositionStays) {
        SetPosition(wp);
        SetRotation(wr);
        glm::vec3 ps = parent ? parent->lossyScale() : glm::vec3(1.f);
        // Divides out the new parent's scale per axis: world scale 2 under a parent of scale 4
        // gives 0.5. A zero parent axis gives 0 instead of a division by zero.
        localScale_ = glm::vec3(ps.x != 0 ? ws.x / ps.x : 0.f, ps.y != 0 ? ws.y / ps.y : 0.f,
                                ps.z != 0 ? ws.z / ps.z : 0.f);
        // localScale_ was written directly, without Moved, so the matrix has to be dropped by
        // hand.
        InvalidateWorld();
    }
    MarkUIChanged();  // the tree it joins
    // Needed when the move changes the effective active state, for example from an active parent
    // to an inactive one.
    if (wasActive != go->activeInHierarchy() && !go->IsDestroying()) ObjectStore::RefreshTree(go);
}

Transform* Transform::root() const {
    const Transform* t = this;
    while (t->parent_) t = t->parent_;
    return const_cast<Transform*>(t);
}

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return children_[index];
}

// Counts among the parent's children, or among the scene's roots for an object without a parent;
// with neither it is 0.
int Transform::GetSiblingIndex() const {
    if (parent_) {
        auto& s = parent_->children_;
        return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
    }
    if (Scene* sc = gameObject()->scene()) {
        auto& r = sc->rootObjects();
        return static_cast<int>(std::find(r.begin(), r.end(), gameObject()) - r.begin());
    }
    return 0;
}

void Transform::SetSiblingIndex(int index) {
    auto move = [index](auto& list, auto* item) {
        auto it = std::find(list.begin(), list.end(), item);
        if (it == list.end()) return;
        list.erase(it);
        // The item is already out of the list, so the index is its final position: in A, B, C,
        // moving A to 2 gives B, C, A. Values out of range land at the nearest end.
        int i = std::clamp(index, 0, static_cast<int>(list.size()));
        list.insert(list.begin() + i, item);
    };
    MarkUIChanged();
    if (parent_) {
        move(parent_->children_, this);
    } else if (Scene* sc = gameObject()->scene()) {
        move(sc->roots_, gameObject());
    }
}

void Transform::SetAsLastSibling() {
    // Relies on the clamp in SetSiblingIndex to turn a huge index into the last place.
    SetSiblingIndex(1 << 30);
}

bool Transform::IsChildOf(const Transform* other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == other) return true;
    return false;
}

// Walks one path part at a time. Empty parts and "." are skipped, so "A//B" equals "A/B" and an
// empty path gives this transform; ".." steps up and gives null above the root.
Transform* Transform::Find(std::string_view path) const {
    const Transform* cur = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            cur = cur->parent_;
            if (!cur) return nullptr;
            continue;
        }
        const Transform* next = nullptr;
        // The first child with the name wins and there is no backtracking: with two children "A",
        // "A/B" fails if just the second one has a "B".
        for (Transform* c : cur->children_)
            if (c->gameObject()->name == part) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        cur = next;
    }
    return const_cast<Transform*>(cur);
}

glm::vec3 Transform::localEulerAngles() const {
    // Worked out from the quaternion, so the angles can differ from those that were set while
    // meaning the same rotation.
    return glm::degrees(glm::eulerAngles(localRotation_));
}
void Transform::SetLocalEulerAngles(const glm::vec3& d) {
    localRotation_ = glm::quat(glm::radians(d));
    Moved();
}

glm::mat4 Transform::localToWorldMatrix() const {
    if (!worldValid_) {
        // The same products in the same order as when nothing was kept: a kept matrix is bit for bit
        // the one computed afresh.
        glm::mat4 m = glm::translate(glm::mat4(1.f), localPosition_) * glm::toMat4(localRotation_) *
                      glm::scale(glm::mat4(1.f), localScale_);
        // Goes through the parent's function and not its world_, which may be out of date.
        world_ = parent_ ? parent_->localToWorldMatrix() * m : m;
        worldValid_ = true;
    }
    return world_;
}

glm::mat4 Transform::worldToLocalMatrix() const {
    // Inverted afresh on each call. An inverse exists only if no scale on the way up is zero.
    return glm::inverse(localToWorldMatrix());
}

glm::vec3 Transform::position() const {
    // An object's own rotation and scale do not move its origin, so the parent's matrix is enough.
    return parent_ ? glm::vec3(parent_->localToWorldMatrix() * glm::vec4(localPosition_, 1.f))
                   : localPosition_;
}

void Transform::SetPosition(const glm::vec3& p) {
    // With an unrotated parent at (10, 0, 0) and scale 2, world (14, 0, 0) is stored as local (2,
    // 0, 0).
    localPosition_ = parent_ ? glm::vec3(parent_->worldToLocalMatrix() * glm::vec4(p, 1.f)) : p;
    Moved();
}

glm::quat Transform::rotation() const {
    return parent_ ? parent_->rotation() * localRotation_ : localRotation_;
}

void Transform::SetRotation(const glm::quat& q) {
    // Normalizing removes the rounding error of the product; without a parent `q` is stored as
    // given, so pass a unit quaternion.
    localRotation_ = parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * q) : q;
    Moved();
}

glm::vec3 Transform::eulerAngles() const {
    return glm::degrees(glm::eulerAngles(rotation()));
}
void Transform::SetEulerAngles(const glm::vec3& d) {
    SetRotation(glm::quat(glm::radians(d)));
}

// A plain product per axis that ignores rotation, so it is approximate for a rotated child under
// an unevenly scaled parent.
glm::vec3 Transform::lossyScale() const {
    return parent_ ? parent_->lossyScale() * localScale_ : localScale_;
}

void Transform::SetPositionAndRotation(const glm::vec3& p, const glm::quat& q) {
    SetPosition(p);
    SetRotation(q);
}

glm::vec3 Transform::forward() const {
    return rotation() * glm::vec3(0, 0, 1);
}
glm::vec3 Transform::right() const {
    return rotation() * glm::vec3(1, 0, 0);
}
glm::vec3 Transform::up() const {
    return rotation() * glm::vec3(0, 1, 0);
}

void Transform::SetForward(const glm::vec3& direction) {
    if (glm::length(direction) < 1e-6f) return;
    LookAt(position() + direction);
}

glm::vec3 Transform::TransformPoint(const glm::vec3& p) const {
    return glm::vec3(localToWorldMatrix() * glm::vec4(p, 1.f));
}
glm::vec3 Transform::InverseTransformPoint(const glm::vec3& p) const {
    return glm::vec3(worldToLocalMatrix() * glm::vec4(p, 1.f));
}
// Applies rotation alone, so unlike TransformPoint the result has no offset or scale and keeps its
// length.
glm::vec3 Transform::TransformDirection(const glm::vec3& d) const {
    return rotation() * d;
}
glm::vec3 Transform::InverseTransformDirection(const glm::vec3& d) const {
    return glm::inverse(rotation()) * d;
}

void Transform::Translate(const glm::vec3& delta, bool worldSpace) {
    // A local delta is turned but not scaled: after a 90 degree turn about y, (0, 0, 1) moves one
    // unit along world +x.
    SetPosition(position() + (worldSpace ? delta : rotation() * delta));
}

void Transform::Rotate(const glm::vec3& eulerDegrees, bool worldSpace) {
    // Multiplying on the left turns about the world axes, on the right about the object's own, so
    // the order of the products below matters.
    glm::quat r(glm::radians(eulerDegrees));
    if (worldSpace)
        SetRotation(glm::normalize(r * rotation()));
    else
        SetLocalRotation(glm::normalize(localRotation_ * r));
}

void Transform::LookAt(const glm::vec3& target, const glm::vec3& worldUp) {
    glm::vec3 dir = target - position();
    if (glm::length(dir) < 1e-6f) return;
    dir = glm::normalize(dir);
    glm::vec3 up = worldUp;
    // A direction within about 0.8 degrees of the up axis leaves no usable sideways axis; +z is
    // perpendicular to the default up.
    if (std::abs(glm::dot(dir, glm::normalize(up))) > 0.9999f) up = glm::vec3(0, 0, 1);
    // quatLookAtLH looks down +z, which is this engine's forward.
    SetRotation(glm::quatLookAtLH(dir, up));
}

// The visitor writes straight into the fields, past the setters, so a read has to finish with
// Moved. The names are the keys used in template JSON.
void Transform::Visit(FieldVisitor& v) {
    v.Visit("localPosition", localPosition_);
    v.Visit("localRotation", localRotation_);
    v.Visit("localScale", localScale_);
    if (v.reading()) Moved();
}

}  // namespace engine
