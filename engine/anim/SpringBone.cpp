/*
 * Simulates the bone's tip as a damped spring in world space and turns the bone to point at it.
 * Awake records the local rotation as the rest pose. Settle and LateUpdate put that rotation back
 * before measuring, so each turn starts from rest instead of adding to the last one.
 */
#include "engine/anim/SpringBone.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

#include "engine/core/FieldVisitor.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace engine {

void SpringBone::Visit(FieldVisitor& v) {
    v.Visit("tipOffset", tipOffset);
    v.Visit("stiffness", stiffness);
    v.Visit("damping", damping);
}

void SpringBone::Awake() {
    rest_ = transform()->localRotation();
    Settle();
}

glm::vec3 SpringBone::PoseTip() const {
    const Transform* t = transform();
    const glm::quat world = (t->parent() ? t->parent()->rotation() : glm::quat(1.f, 0.f, 0.f, 0.f)) * rest_;
    return t->position() + world * (tipOffset * t->lossyScale());
}

void SpringBone::Settle() {
    transform()->SetLocalRotation(rest_);
    tip_ = PoseTip();
    velocity_ = glm::vec3(0.f);
}

void SpringBone::LateUpdate() {
    Transform* t = transform();
    t->SetLocalRotation(rest_);
    const glm::vec3 origin = t->position();
    const glm::vec3 pose = PoseTip();
    const float dt = Time::deltaTime();
    if (dt > 0.f) {
        // Semi-implicit Euler: steady at small steps, and a held game (dt 0) holds the swing.
        velocity_ += ((pose - tip_) * stiffness - velocity_ * damping) * dt;
        tip_ += velocity_ * dt;
    }
    const float length = glm::length(pose - origin);
    glm::vec3 to = tip_ - origin;
    // A vector this short has no usable direction to normalise, so the bone stays in its rest pose
    // for this step.
    if (length <= 1e-6f || glm::length(to) <= 1e-6f) return;
    to = glm::normalize(to);
    tip_ = origin + to * length;  // the bone keeps its length
    const glm::vec3 from = glm::normalize(pose - origin);
    const float d = glm::dot(from, to);
    // Nearly parallel vectors give no reliable cross product, and leaving here keeps acos's
    // argument from exceeding 1, so only -1 needs clamping below.
    if (d > 0.999999f) return;
    glm::vec3 axis = glm::cross(from, to);
    if (glm::length(axis) <= 1e-6f) axis = glm::vec3(1.f, 0.f, 0.f);  // straight back: any side will do
    const glm::quat turn = glm::angleAxis(std::acos(std::max(-1.f, d)), glm::normalize(axis));
    t->SetRotation(turn * t->rotation());
}

}  // namespace engine
