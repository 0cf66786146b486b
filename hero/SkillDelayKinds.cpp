/*
 * Holds the short delayed skills: placing a bomb, adding a buff, chasing the foe and shifting
 * creatures about. The bomb and the buff act once, in OnDelayOver. The chase only raises a flag
 * and picks its target there, then moves its own object every frame. The pull and the push instead
 * test the base's afterDelay flag in each physics step and choose the creatures to shift through
 * ForEachMovable.
 */
#include "hero/SkillDelayKinds.h"

#include <glm/geometric.hpp>

#include "dungeon/BombAvatar.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/script/PatchSlot.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/avatar/PlayerStateManager.h"
#include "framework/avatar/SkillInfo.h"
#include "framework/gameplay/avatar/AvatarData.h"

namespace Tamble {

namespace {

// The creatures a pull or a push moves: live, movable, not the caster, not using a skill above level 2.
template <class F>
void ForEachMovable(framework::AvatarBase* caster, F&& move) {
    // Iterates over a copy, so a creature that joins or leaves the list during a move does not
    // upset the loop.
    const auto list = framework::AvatarBase::avatarList;
    for (const auto& ref : list) {
        framework::AvatarBase* a = ref.get();
        if (!a || !a->Movable() || a == caster) continue;
        framework::PlayerStateManager* psm = a->PsmNoAdd();
        // A creature with no state machine or no current skill is moved, and so is one whose skill
        // is exactly level 2.
        if (psm && psm->skillCur() && psm->skillCur()->DamageLev() > 2) continue;
        move(a);
    }
}

}  // namespace

void SkillCreateBomb::OnDelayOver() {
    TAMBLE_PATCH(void, "Tamble.SkillCreateBomb.OnDelayOver", this);
    if (avatar) BombAvatar::Create(avatar->transform()->position(), avatar.get(), nullptr);
}

void SkillProtect::Visit(engine::FieldVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.SkillProtect.Visit", this, v);
    SkillDelay::Visit(v);
    v.Visit("buffId", buffId);
}

void SkillProtect::OnDelayOver() {
    TAMBLE_PATCH(void, "Tamble.SkillProtect.OnDelayOver", this);
    if (!avatar || buffId == 0) return;
    // Only an AvatarData record takes buffs here; the cast gives null for another kind of record
    // or for none, and the skill then does nothing.
    if (auto* record = dynamic_cast<AvatarData*>(avatar->avatarData())) record->addBuff(buffId);
}

void SkillFollowToPlayer::Visit(engine::FieldVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.SkillFollowToPlayer.Visit", this, v);
    SkillDelay::Visit(v);
    v.Visit("speed", speed);
    v.Visit("refreshDirTime", refreshDirTime);
}

// The target is looked up once per delay; Update stays with it and stands still when the Ref is
// empty.
void SkillFollowToPlayer::OnDelayOver() {
    TAMBLE_PATCH(void, "Tamble.SkillFollowToPlayer.OnDelayOver", this);
    targetGo = OppositeTarget();
    delayOver = true;
    passTime = refreshDirTime;  // the first frame aims at once
}

void SkillFollowToPlayer::Update() {
    TAMBLE_PATCH(void, "Tamble.SkillFollowToPlayer.Update", this);
    if (!delayOver || !targetGo) return;
    passTime += engine::Time::deltaTime();
    // The test is strict, but Update has already added the frame's time: with refreshDirTime 1 and
    // a frame of 0.025 seconds, the first sum is 1.025 and the object aims at once. Between aims
    // it flies straight on in the last direction.
    if (passTime > refreshDirTime) {
        glm::vec3 d = targetGo->transform()->position() - transform()->position();
        // The chase runs along the floor plane, so the object keeps its own height.
        d.y = 0.f;
        // Right on the foe's spot the direction is zero, and the object rests until the next aim.
        dir = d == glm::vec3(0.f) ? d : glm::normalize(d);
        passTime = 0.f;
    }
    // A fixed step per frame, tuned for the 40 frames per second target.
    transform()->SetPosition(transform()->position() + dir * speed);
}

void SkillForce::Visit(engine::FieldVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.SkillForce.Visit", this, v);
    SkillDelay::Visit(v);
    v.Visit("force", force);
}

void SkillGravitation::FixedUpdate() {
    TAMBLE_PATCH(void, "Tamble.SkillGravitation.FixedUpdate", this);
    if (!afterDelay || !avatar) return;
    const glm::vec3 centre = avatar->transform()->position();
    ForEachMovable(avatar.get(), [&](framework::AvatarBase* a) {
        // The height difference stays in, so a creature above or below the caster is pulled
        // vertically too.
        const glm::vec3 d = centre - a->transform()->position();
        if (d == glm::vec3(0.f)) return;
        a->transform()->SetPosition(a->transform()->position() + glm::normalize(d) * force);
    });
}

void SkillPush::FixedUpdate() {
    TAMBLE_PATCH(void, "Tamble.SkillPush.FixedUpdate", this);
    if (!afterDelay || !avatar) return;
    const float facing = avatar->lookAt();
    const float x = avatar->transform()->position().x;
    ForEachMovable(avatar.get(), [&](framework::AvatarBase* a) {
        const float ax = a->transform()->position().x;
        // With a positive facing a smaller x is behind, otherwise a larger one. An equal x counts
        // as in front, and z plays no part.
        if (facing > 0.f ? ax < x : ax > x) return;
        // The facing gives the step its sign: -1 with a force of 0.01 moves the creature by -0.01
        // along x.
        a->transform()->SetPosition(a->transform()->position() + glm::vec3(facing * force, 0.f, 0.f));
    });
}

}  // namespace Tamble
