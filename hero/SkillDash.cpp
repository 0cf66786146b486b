/*
 * Carries the caster in a straight dash toward its foe, built on the delayed-skill hooks. The
 * begin fixes the direction and the end point and lays a marker on the floor; when the delay runs
 * out, a tween moves the caster there. A touch from the side cuts the tween short, and both that
 * and the tween's own end clear beginDash and the marker. hasTarget_ links the two hooks: if the
 * begin found no direction, the end of the delay does nothing. While the dash runs, LateUpdate
 * pauses or resumes the tween as bullet time changes.
 */
#include "hero/SkillDash.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/geometric.hpp>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/script/PatchSlot.h"
#include "engine/tween/Shortcuts.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/avatar/PlayerStateManager.h"
#include "framework/core/Util.h"
#include "hero/SkillRange.h"

namespace Tamble {

namespace {
// Without the height, directions and distances are pure floor measures; the dash's end point
// therefore lies at height 0.
glm::vec3 Flat(glm::vec3 v) {
    v.y = 0.f;
    return v;
}
}  // namespace

void SkillDash::Visit(engine::FieldVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.SkillDash.Visit", this, v);
    SkillDelay::Visit(v);
    v.Visit("fxDash", fxDash);
    v.Visit("m_MoveDis", m_MoveDis);
}

// The absolute values fold the angle into 0 to 90 degrees from the x axis, so signs do not matter.
// The eighth power keeps the factor near 1 until the dash runs mostly along z: at 45 degrees the
// power is 0.0625 and the factor about 1.09, at 90 degrees it is 2.5.
float SkillDash::StretchFactor(const glm::vec3& d) {
    TAMBLE_PATCH(float, "Tamble.SkillDash.StretchFactor", d);
    const float a = std::atan2(std::fabs(d.z), std::fabs(d.x));
    return 1.f + 1.5f * std::pow(std::sin(a), 8.f);
}

void SkillDash::OnSkillBegin() {
    TAMBLE_PATCH(void, "Tamble.SkillDash.OnSkillBegin", this);
    // Cleared first, so that an early return below cannot leave OnDelayOver a target from an
    // earlier begin.
    hasTarget_ = false;
    engine::GameObject* target = OppositeTarget();
    if (!target || !avatar) return;
    const glm::vec3 from = Flat(avatar->transform()->position());
    glm::vec3 d = Flat(target->transform()->position()) - from;
    // A zero vector cannot be normalized, so a foe on the caster's own floor spot means no dash.
    if (d == glm::vec3(0.f)) return;
    d = glm::normalize(d);
    const float k = StretchFactor(d);
    // The foe gives only the direction, not the distance: with m_MoveDis 4 a dash along x covers 4
    // units and one along z 10, even if the foe is nearer or farther.
    tarPos = from + d * m_MoveDis * k;
    hasTarget_ = true;

    engine::GameObject* box = framework::Util::Find(gameObject(), "HitBox", true, false);
    auto* col =
        box && box->transform()->parent() == transform() ? box->GetComponent<engine::BoxCollider>() : nullptr;
    // Without a box directly under this object only the marker is missing; hasTarget_ is already
    // set and the dash still runs.
    if (!col) return;
    DeleteMarker();
    engine::Transform* bt = col->transform();
    const glm::vec3 centre = bt->position() + col->center;
    const glm::vec3 scale = bt->lossyScale();
    const glm::vec3 up = glm::normalize(bt->up()) * scale.y * col->size.y * 0.5f;
    const glm::vec3 right = glm::normalize(bt->right()) * scale.x * col->size.x * 0.5f;
    const glm::vec3 fwd = glm::normalize(bt->forward()) * scale.z * col->size.z * 0.5f;
    // The corners of the box's upper face, dropped to the floor, stand for its footprint.
    const std::array<glm::vec3, 4> outline = {
        Flat(centre + up + right + fwd), Flat(centre + up + right - fwd), Flat(centre + up - right + fwd),
        Flat(centre + up - right - fwd)};
    SkillRange::SkillRangeData data;
    data.startPos = Flat(centre);
    data.dir = d;
    data.length = m_MoveDis * k;
    // The marker is centred on the dash line, so its width is twice the largest corner distance:
    // corners 0.5 and 0.8 away give 1.6.
    float widest = 0.f;
    for (const glm::vec3& p : outline)
        widest = std::max(widest, framework::Util::DistancePoint2Line(data.startPos, d, p));
    data.width = 2.f * widest;
    data.life = 2.f;
    skillRange = SkillRange::AddSkillRange(data);
}

void SkillDash::OnDelayOver() {
    TAMBLE_PATCH(void, "Tamble.SkillDash.OnDelayOver", this);
    if (!hasTarget_ || !avatar) return;
    beginDash = true;
    // The callbacks test this Ref before use, because the tween or the collision event may fire
    // after the behaviour has gone.
    engine::Ref<SkillDash> self(this);
    avatar->onColEnter.Add(this, "OnDashCollision", [self](const engine::Collision& c) {
        // The floor the dash runs along is no obstacle: only a touch from the side ends it.
        const bool fromBelow = !c.contacts.empty() && std::all_of(c.contacts.begin(), c.contacts.end(),
                                                                  [](const engine::ContactPoint& p) {
                                                                      // Above 0.7 the surface is tilted less than about 45
                                                                      // degrees from level. One steeper contact among
                                                                      // several is enough to end the dash, and so is a
                                                                      // collision that reports no contacts.
                                                                      return std::fabs(p.normal.y) > 0.7f;
                                                                  });
        if (self && !fromBelow) self->OnCollide();
    });
    tweener = engine::DOMove(avatar->transform(), Flat(tarPos), skillLifeTime);
    tweener->SetEase(engine::Ease::OutCubic);
    tweener->OnComplete([self] {
        if (!self) return;
        self->DeleteMarker();
        self->beginDash = false;
    });
    // The starting value LateUpdate compares with: only a change from it pauses or resumes the
    // tween.
    if (framework::PlayerStateManager* psm = avatar->PsmNoAdd()) bulletTime = psm->bulletTime();
    if (fxDash.object)
        if (engine::GameObject* fx = engine::Instantiate(fxDash.object.get(), nullptr))
            framework::Util::BindTo(fx->transform(), transform());
}

// beginDash lets only the first side touch through; one that comes after the tween's end does
// nothing.
void SkillDash::OnCollide() {
    TAMBLE_PATCH(void, "Tamble.SkillDash.OnCollide", this);
    if (!beginDash) return;
    beginDash = false;
    if (tweener) tweener->Kill();
    DeleteMarker();
    if (avatar) avatar->onColEnter.Remove(this, "OnDashCollision");
}

void SkillDash::LateUpdate() {
    TAMBLE_PATCH(void, "Tamble.SkillDash.LateUpdate", this);
    if (!beginDash || !avatar || !tweener) return;
    framework::PlayerStateManager* psm = avatar->PsmNoAdd();
    const bool now = psm && psm->bulletTime();
    if (now == bulletTime) return;
    bulletTime = now;
    if (now)
        tweener->Pause();
    else
        tweener->Play();
}

// Called from several ends of the skill; the reset makes a repeated call do nothing.
void SkillDash::DeleteMarker() {
    TAMBLE_PATCH(void, "Tamble.SkillDash.DeleteMarker", this);
    if (skillRange) skillRange->Delete();
    skillRange.reset();
}

void SkillDash::OnSkillDestroy() {
    TAMBLE_PATCH(void, "Tamble.SkillDash.OnSkillDestroy", this);
    DeleteMarker();
    if (avatar) avatar->onColEnter.Remove(this, "OnDashCollision");
}

}  // namespace Tamble
