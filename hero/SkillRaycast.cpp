/*
 * Aims a beam once when the skill begins, then casts a ray along that fixed direction every frame.
 * OnBegin stores the direction, the far end's resting place, the hit box and the effect, and sets
 * the flag without which Update does nothing. Update hands Fit either the obstacle that was hit or
 * the far end itself. Fit moves TargetGo and stretches the box and effect, but only when the
 * object it is given differs from the last one.
 */
#include "hero/SkillRaycast.h"

#include <cmath>
#include <glm/geometric.hpp>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/script/PatchSlot.h"
#include "framework/avatar/SkillInfo.h"

namespace Tamble {

void SkillRaycast::Visit(engine::FieldVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.SkillRaycast.Visit", this, v);
    v.Visit("Fx", Fx);
    v.Visit("TargetGo", TargetGo);
    v.Visit("rotation", rotation);
}

void SkillRaycast::Awake() {
    TAMBLE_PATCH(void, "Tamble.SkillRaycast.Awake", this);
    skillInfo = GetComponent<framework::SkillInfo>();
    if (skillInfo) skillInfo->onBegin.Add(this, "OnBegin", [this] { OnBegin(); });
}

void SkillRaycast::OnDestroy() {
    TAMBLE_PATCH(void, "Tamble.SkillRaycast.OnDestroy", this);
    if (skillInfo) skillInfo->onBegin.Remove(this, "OnBegin");
}

void SkillRaycast::OnBegin() {
    TAMBLE_PATCH(void, "Tamble.SkillRaycast.OnBegin", this);
    if (!TargetGo.object) return;
    const glm::vec3 d = TargetGo.object->transform()->position() - transform()->position();
    // Normalizing a zero vector would divide by zero, so a far end at the skill's own position
    // leaves dir at zero.
    dir = glm::length(d) > 0.f ? glm::normalize(d) : d;
    // Fit moves the far end, so its resting place is saved here for Update to restore once nothing
    // is hit. Being local, it follows the parent.
    TargetPost = TargetGo.object->transform()->localPosition();
    if (Fx.object) {
        fxGo = engine::Instantiate(Fx.object.get(), transform());
        if (fxGo) {
            fxGo->SetActive(true);
            fxGo->transform()->SetLocalPosition(glm::vec3(0.f));
            fxGo->transform()->SetLocalEulerAngles(rotation);
        }
    }
    auto boxes = GetComponentsInChildren<engine::BoxCollider>(false);
    boxCollider = boxes.empty() ? nullptr : boxes.front();
    mask = engine::Layers::GetMask({"Obstacle"});
    // Forgetting the last object makes the first Fit of a new cast do its work even if the beam
    // meets the same object again.
    lastGo.reset();
    begion = true;
}

void SkillRaycast::Update() {
    TAMBLE_PATCH(void, "Tamble.SkillRaycast.Update", this);
    if (!begion || !TargetGo.object) return;
    if (engine::Physics::Raycast(transform()->position(), dir, hitInfo, 1000.f, mask) && hitInfo.collider) {
        // While the ray keeps hitting one object the beam is left as it is, even when that object moves.
        Fit(hitInfo.collider->transform());
    } else {
        // The resting place must come back before Fit, which measures the distance from the
        // transform's current position.
        TargetGo.object->transform()->SetLocalPosition(TargetPost);
        Fit(TargetGo.object->transform());
    }
}

void SkillRaycast::Fit(engine::Transform* t) {
    TAMBLE_PATCH(void, "Tamble.SkillRaycast.Fit", this, t);
    if (!t || t == lastGo.get()) return;
    lastGo = t;
    const glm::vec3 own = transform()->position();
    engine::Transform* far = TargetGo.object->transform();
    // The distance is to the object's own position, not to the hit point. With the skill at the
    // origin, dir (0, 0, 1) and an obstacle at (0, 0, 10), the far end lands at (0, 0, 10).
    far->SetPosition(own + dir * glm::distance(own, t->position()));
    const glm::vec3 end = far->position();
    // Read after the move above, because t may be the far end itself.
    const glm::vec3 hitAt = t->position();
    // The larger horizontal part of dir picks the axis to measure; when the two are equal, neither
    // the box nor the effect is resized.
    if (std::fabs(dir.z) > std::fabs(dir.x)) {
        if (boxCollider) {
            boxCollider->size.x = std::fabs(end.z - own.z);
            // A centre at half the size keeps one face at the local origin: size 10 with centre 5
            // spans 0 to 10.
            boxCollider->center.x = boxCollider->size.x / 2.f;
        }
        if (fxGo)
            fxGo->transform()->SetLocalScale(
                glm::vec3(1.f, std::fabs(hitAt.z - own.z) * kFxScalePerUnit, 1.f));
    } else if (std::fabs(dir.x) > std::fabs(dir.z)) {
        if (boxCollider) {
            boxCollider->size.z = std::fabs(end.x - own.x);
            boxCollider->center.z = boxCollider->size.z / 2.f;
        }
        if (fxGo)
            fxGo->transform()->SetLocalScale(
                glm::vec3(1.f, std::fabs(hitAt.x - own.x) * kFxScalePerUnit, 1.f));
    }
}

}  // namespace Tamble
