#pragma once

#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"

namespace engine {

// Position, rotation and scale in a parent/child hierarchy. y is up; forward is +z, right +x.
class Transform : public Component {
public:
    Transform() = default;
    ~Transform() override;

    Transform* parent() const { return parent_; }
    // worldPositionStays keeps the world pose; otherwise the local values are kept. Cycles are refused.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    Transform* root() const;
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int index) const;
    const std::vector<Transform*>& children() const { return children_; }
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    bool IsChildOf(const Transform* other) const;  // true for itself too
    // Child path "A/B" below this transform (inactive children included); null when absent.
    Transform* Find(std::string_view path) const;

    const glm::vec3& localPosition() const { return localPosition_; }
    void SetLocalPosition(const glm::vec3& p) {
        localPosition_ = p;
        Moved();
    }
    const glm::quat& localRotation() const { return localRotation_; }
    void SetLocalRotation(const glm::quat& q) {
        localRotation_ = q;
        Moved();
    }
    const glm::vec3& localScale() const { return localScale_; }
    void SetLocalScale(const glm::vec3& s) {
        localScale_ = s;
        Moved();
    }
    glm::vec3 localEulerAngles() const;  // degrees
    void SetLocalEulerAngles(const glm::vec3& degrees);

    glm::vec3 position() const;
    void SetPosition(const glm::vec3& p);
    glm::quat rotation() const;
    void SetRotation(const glm::quat& q);
    glm::vec3 eulerAngles() const;  // degrees
    void SetEulerAngles(const glm::vec3& degrees);
    glm::vec3 lossyScale() const;
    void SetPositionAndRotation(const glm::vec3& p, const glm::quat& q);

    glm::vec3 forward() const;
    glm::vec3 right() const;
    glm::vec3 up() const;
    void SetForward(const glm::vec3& direction);

    glm::mat4 localToWorldMatrix() const;
    glm::mat4 worldToLocalMatrix() const;
    glm::vec3 TransformPoint(const glm::vec3& p) const;
    glm::vec3 InverseTransformPoint(const glm::vec3& p) const;
    glm::vec3 TransformDirection(const glm::vec3& d) const;
    glm::vec3 InverseTransformDirection(const glm::vec3& d) const;

    void Translate(const glm::vec3& delta, bool worldSpace = false);
    void Rotate(const glm::vec3& eulerDegrees, bool worldSpace = false);
    void LookAt(const glm::vec3& worldTarget, const glm::vec3& worldUp = {0, 1, 0});

    void Visit(FieldVisitor& visitor) override;

    // UI trees. Canvases keep what they drew until their tree changes: a change to a UI object (or to a
    // direct child of one: effects under widgets) gives it a new own stamp and every transform from it up
    // to the topmost the same tree stamp, so a window can tell whether anything below it changed.
    void MarkUIChanged() {
        if (uiNode_ || (parent_ && parent_->uiNode_)) StampUIRoot();
    }
    bool uiNode() const { return uiNode_; }
    void SetUINode() { uiNode_ = true; }
    // Stamps come from one process-wide clock, so a stamp seen once is never seen again elsewhere.
    std::uint64_t uiStamp() const { return uiStamp_; }
    std::uint64_t uiOwnStamp() const { return uiOwnStamp_; }

private:
    void StampUIRoot();
    void Moved() {
        InvalidateWorld();
        MarkUIChanged();
    }
    // The world matrix is kept until this transform or one above it moves. Computing one computes the
    // ones above it first, so a kept matrix has kept ones all the way up: a transform without one has
    // none below it either, and invalidating stops there.
    void InvalidateWorld() {
        if (!worldValid_) return;
        worldValid_ = false;
        for (Transform* c : children_) c->InvalidateWorld();
    }
    friend class GameObject;
    friend class ObjectStore;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    glm::vec3 localPosition_{0.f};
    glm::quat localRotation_{1.f, 0.f, 0.f, 0.f};
    glm::vec3 localScale_{1.f};
    mutable glm::mat4 world_{1.f};
    mutable bool worldValid_ = false;
    bool uiNode_ = false;
    std::uint64_t uiStamp_ = NextUIStamp();
    std::uint64_t uiOwnStamp_ = uiStamp_;
    static std::uint64_t NextUIStamp();
};

}  // namespace engine
