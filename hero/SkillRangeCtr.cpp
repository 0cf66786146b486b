/*
 * Waits for the owning skill to begin, lays ground markers, and can remove the held one after a
 * time. Awake hooks OnBegin to the skill's event; OnBegin reaches Show directly or through the
 * IE_WaitDlay coroutine, and Show calls the subclass's ShowRange before starting the IE_WaitLife
 * timer. Both ShowRange versions build markers through MarkBox and keep the result in skillRange,
 * which is the marker IE_WaitLife deletes.
 */
#include "hero/SkillRangeCtr.h"

#include <glm/geometric.hpp>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/script/PatchSlot.h"
#include "framework/avatar/SkillInfo.h"
#include "hero/SkillRange.h"

namespace Tamble {

void SkillRangeCtr::Visit(engine::FieldVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.SkillRangeCtr.Visit", this, v);
    v.Visit("delay", delay);
    v.Visit("offset", offset);
    v.Visit("life", life);
}

void SkillRangeCtr_boss10_S01::Visit(engine::FieldVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.SkillRangeCtr_boss10_S01.Visit", this, v);
    SkillRangeCtr::Visit(v);
    v.Visit("RangeColor", RangeColor);
}

void SkillRangeCtr::Awake() {
    TAMBLE_PATCH(void, "Tamble.SkillRangeCtr.Awake", this);
    skillInfo = GetComponent<framework::SkillInfo>();
    // The handler is filed under this object and the name "OnBegin", and OnDestroy needs the same
    // pair to take it off. It captures a bare this, so it must not outlive the component.
    if (skillInfo) skillInfo->onBegin.Add(this, "OnBegin", [this] { OnBegin(); });
}

void SkillRangeCtr::OnDestroy() {
    TAMBLE_PATCH(void, "Tamble.SkillRangeCtr.OnDestroy", this);
    if (skillInfo) skillInfo->onBegin.Remove(this, "OnBegin");
}

void SkillRangeCtr::OnBegin() {
    TAMBLE_PATCH(void, "Tamble.SkillRangeCtr.OnBegin", this);
    if (!skillInfo || !skillInfo->avatar()) return;
    if (delay > 0.f)
        StartCoroutine(IE_WaitDlay());
    else
        Show();
}

void SkillRangeCtr::Show() {
    TAMBLE_PATCH(void, "Tamble.SkillRangeCtr.Show", this);
    ShowRange();
    // With life at 0 or below no timer starts and the marker is left standing.
    if (life > 0.f) StartCoroutine(IE_WaitLife());
}

engine::Routine SkillRangeCtr::IE_WaitDlay() {
    TAMBLE_PATCH_CO("Tamble.SkillRangeCtr.IE_WaitDlay", this);
    engine::WaitForSeconds wait{delay};
    co_await wait;
    Show();
}

engine::Routine SkillRangeCtr::IE_WaitLife() {
    TAMBLE_PATCH_CO("Tamble.SkillRangeCtr.IE_WaitLife", this);
    engine::WaitForSeconds wait{life};
    co_await wait;
    // The reference can be empty here, since ShowRange may return without making a marker.
    if (skillRange) skillRange->Delete();
    skillRange.reset();
}

SkillRange* SkillRangeCtr::MarkBox(engine::BoxCollider* box, glm::vec3 startPos, const engine::Color* color) {
    TAMBLE_PATCH(SkillRange*, "Tamble.SkillRangeCtr.MarkBox", box, startPos, color);
    engine::Transform* bt = box->transform();
    const glm::vec3 centre = bt->position() + box->center;
    const glm::vec3 scale = bt->lossyScale();
    const glm::vec3 up = glm::normalize(bt->up()) * scale.y * box->size.y * 0.5f;
    const glm::vec3 right = glm::normalize(bt->right()) * scale.x * box->size.x * 0.5f;
    const glm::vec3 fwd = glm::normalize(bt->forward()) * scale.z * box->size.z * 0.5f;
    auto flat = [](glm::vec3 p) {
        p.y = 0.f;
        return p;
    };
    // Only differences of these corners are used, so centre and up cancel out. An unrotated box of
    // size (4, 1, 6) at scale 1 gives p2 - p4 = (4, 0, 0) and p1 - p2 = (0, 0, 6), so width 4 and
    // length 6. A tilted box is measured by its flattened outline.
    const glm::vec3 p1 = flat(centre + up + right + fwd), p2 = flat(centre + up + right - fwd),
                    p4 = flat(centre + up - right - fwd);
    SkillRange::SkillRangeData data;
    data.startPos = startPos;
    data.dir = glm::vec3(0.f);
    data.isLocal = true;
    data.followPlayer = true;
    data.followNode = bt;
    data.life = -1.f;
    data.width = glm::length(p2 - p4);
    data.length = glm::length(p1 - p2);
    if (color) data.color = *color;
    return SkillRange::AddSkillRange(data);
}

void SkillRangeCtr_boss08_S02::ShowRange() {
    TAMBLE_PATCH(void, "Tamble.SkillRangeCtr_boss08_S02.ShowRange", this);
    engine::Transform* child = transform()->Find("HitBox");
    auto* box = child ? child->GetComponent<engine::BoxCollider>() : nullptr;
    if (!box) return;
    // A HitBox at local height 1.5 with no offset starts its marker at (0, -1.5, 0).
    skillRange = MarkBox(box, glm::vec3(0.f, -box->transform()->localPosition().y, 0.f) + offset, nullptr);
}

void SkillRangeCtr_boss10_S01::ShowRange() {
    TAMBLE_PATCH(void, "Tamble.SkillRangeCtr_boss10_S01.ShowRange", this);
    for (engine::BoxCollider* box : GetComponentsInChildren<engine::BoxCollider>(false)) {
        // The plane extends forward from its origin, so it starts half the box's depth back: a
        // size.z of 6 gives -3.
        const glm::vec3 start(0.f, -box->transform()->localPosition().y, -box->size.z / 2.f);
        skillRange = MarkBox(box, start + offset, &RangeColor);
    }
}

}  // namespace Tamble
