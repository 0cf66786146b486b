/*
 * A shell is aimed when the skill begins and thrown only once the delay inherited from SkillDelay
 * is over. OnSkillBegin picks a target, copies its position and marks the floor there; OnDelayOver
 * throws a hit group through framework::Ballistic, whose landing callback widens the group's
 * sphere and reports the landing. The two steps share hasTarget_ and targetPos, so the shell comes
 * down where the target stood at the begin, even if it has moved since.
 */
#include "hero/SkillBallistic.h"

#include <limits>

#include "engine/bt/BehaviorTree.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/script/PatchSlot.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/avatar/Ballistic.h"
#include "framework/avatar/EffectTimers.h"
#include "framework/avatar/HitBox.h"
#include "framework/avatar/SkillInfo.h"

namespace Tamble {

namespace {
std::shared_ptr<engine::Template> TemplateOf(const engine::GameObjectRef& ref) {
    return ref.object ? std::make_shared<engine::Template>(engine::Template::FromObject(ref.object.get()))
                      : nullptr;
}
}  // namespace

void SkillBallistic::Visit(engine::FieldVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.SkillBallistic.Visit", this, v);
    SkillDelay::Visit(v);
    v.Visit("timeToTarget", timeToTarget);
    v.Visit("shootOffset", shootOffset);
    v.Visit("fxFly", fxFly);
    v.Visit("fxLand", fxLand);
    v.Visit("fxWarming", fxWarming);
    v.Visit("destoryTime", destoryTime);
}

void SkillBallistic::OnSkillBegin() {
    TAMBLE_PATCH(void, "Tamble.SkillBallistic.OnSkillBegin", this);
    // Cleared first, so that a begin that finds nobody cannot throw at the spot left by an earlier
    // one.
    hasTarget_ = false;
    engine::GameObject* target = nullptr;
    // The tree's variable wins; if it is missing, holds another type or refers to nothing, target
    // stays null and OppositeTarget decides.
    if (auto* tree = avatar->GetComponent<engine::bt::BehaviorTree>())
        if (engine::bt::VariablePtr var = tree->GetVariable("Target"))
            if (const auto* go = std::get_if<engine::Ref<engine::GameObject>>(&var->value))
                target = go->get();
    if (!target) target = OppositeTarget();
    if (!target) return;
    hasTarget_ = true;
    targetPos = target->transform()->position();
    if (!fxWarming.object) return;
    engine::GameObject* warn = engine::Instantiate(fxWarming.object.get(), nullptr);
    if (!warn || destoryTime <= 0.f) return;
    warn->SetActive(true);
    warn->transform()->SetPosition(glm::vec3(targetPos.x, 0.f, targetPos.z));
    if (auto* timer = warn->GetComponent<framework::DestroyTimer>()) timer->time = destoryTime;
}

void SkillBallistic::OnDelayOver() {
    TAMBLE_PATCH(void, "Tamble.SkillBallistic.OnDelayOver", this);
    if (!hasTarget_ || !avatar || !skillInfo) return;
    const glm::vec3 start = avatar->transform()->TransformPoint(shootOffset);
    const glm::vec3 land(targetPos.x, 0.f, targetPos.z);
    hbg = skillInfo->AddHitBoxDynamic(0.2f, 0.f, std::numeric_limits<float>::max(), false, nullptr, false,
                                      false);
    if (!hbg) return;
    hbg->Throw();
    // The flight may outlast the skill's timeline, which would then no longer step the group.
    KeepStepping(hbg.get());
    framework::Ballistic::ShootFXInfo info;
    info.fxTemplate_fly = TemplateOf(fxFly);
    info.fxTemplate_land = TemplateOf(fxLand);
    info.fxRadius = 0.2f;
    info.landDestoryRig = true;
    // The callback keeps its own reference, because a later throw overwrites hbg; the group may
    // also be gone before the shell lands.
    engine::Ref<framework::HitBoxGroup> group = hbg;
    info.onland = [group] {
        if (!group) return;
        if (auto* sphere = group->GetComponent<engine::SphereCollider>()) sphere->radius = 1.f;
        group->Landed();
    };
    framework::Ballistic::Shoot(hbg->gameObject(), start, land, timeToTarget, info);
}

}  // namespace Tamble
