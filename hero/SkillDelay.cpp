/*
 * Runs the wait between a skill's begin and the moment a derived behaviour acts. Awake subscribes
 * to the begin event; each begin calls OnSkillBegin and starts a coroutine that adds up frame time
 * until shootDelay and then calls OnDelayOver. The count lives in a shared Run record, so a pause
 * can stop the coroutine and a restore can start another that goes on from the same count. Hit
 * groups given to KeepStepping are stepped here once the skill's timeline no longer runs.
 */
#include "hero/SkillDelay.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/script/PatchSlot.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/avatar/HitBox.h"
#include "framework/avatar/SkillInfo.h"

namespace Tamble {

void SkillDelay::Visit(engine::FieldVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.SkillDelay.Visit", this, v);
    v.Visit("shootDelay", shootDelay);
    v.Visit("skillLifeTime", skillLifeTime);
}

void SkillDelay::Awake() {
    TAMBLE_PATCH(void, "Tamble.SkillDelay.Awake", this);
    skillInfo = GetComponent<framework::SkillInfo>();
    if (!skillInfo) return;
    avatar = skillInfo->avatar();
    // Zero means "not set" and leaves the lifetime of the SkillInfo as it is.
    if (skillLifeTime != 0.f) skillInfo->SetLifeTime(skillLifeTime);
    skillInfo->onBegin.Add(this, "OnBegin", [this] { OnBegin(); });
}

void SkillDelay::OnDestroy() {
    TAMBLE_PATCH(void, "Tamble.SkillDelay.OnDestroy", this);
    if (skillInfo) skillInfo->onBegin.Remove(this, "OnBegin");
    OnSkillDestroy();
}

void SkillDelay::OnBegin() {
    TAMBLE_PATCH(void, "Tamble.SkillDelay.OnBegin", this);
    if (!skillInfo || !avatar) return;
    OnSkillBegin();
    afterDelay = false;
    // A new record starts this begin's count at 0 and is the one a later restore goes on with.
    run_ = std::make_shared<Run>();
    waitForBegin = StartCoroutine(Wait(run_));
}

// With shootDelay 0.1 and frames of 0.04 seconds the count goes 0.04, 0.08, 0.12, so the delay
// ends on the third counted frame.
engine::Routine SkillDelay::Wait(std::shared_ptr<Run> run) {
    TAMBLE_PATCH_CO("Tamble.SkillDelay.Wait", this, run);
    // Never in the frame of the begin: the first count comes a frame later.
    engine::NextFrame first;
    co_await first;
    for (;;) {
        run->counted += engine::Time::deltaTime();
        if (run->counted >= shootDelay) {
            // Set before the hooks run, so that OnSkillRestore cannot start a finished wait again.
            run->over = true;
            if (!skillInfo) {
                // The skill went away during the wait: only the clean-up hook runs. If just its
                // avatar is gone, neither hook does.
                OnSkillDestroy();
            } else if (skillInfo->avatar()) {
                afterDelay = true;
                OnDelayOver();
            }
            co_return;
        }
        engine::NextFrame next;
        co_await next;
    }
}

// Only the coroutine stops; run_ keeps the time counted so far.
void SkillDelay::OnSkillPause() {
    TAMBLE_PATCH(void, "Tamble.SkillDelay.OnSkillPause", this);
    StopCoroutine(waitForBegin);
}

void SkillDelay::OnSkillRestore() {
    TAMBLE_PATCH(void, "Tamble.SkillDelay.OnSkillRestore", this);
    // Goes on with the latest begin's count; nothing when no wait was ever started or it is over.
    if (!run_ || run_->over || engine::Routines::IsRunning(waitForBegin)) return;
    // A caster going away (its room left, its object destroyed) lets go of its holds on the way out:
    // that skill never goes on.
    if (IsDestroying() || gameObject()->IsDestroying() || !gameObject()->activeInHierarchy()) return;
    waitForBegin = StartCoroutine(Wait(run_));
}

void SkillDelay::KeepStepping(framework::HitBoxGroup* group) {
    TAMBLE_PATCH(void, "Tamble.SkillDelay.KeepStepping", this, group);
    // Dropping dead groups on each call keeps the list from growing with every throw.
    std::erase_if(ownGroups_, [](const engine::Ref<framework::HitBoxGroup>& g) { return !g; });
    if (group) ownGroups_.emplace_back(group);
}

void SkillDelay::FixedUpdate() {
    TAMBLE_PATCH(void, "Tamble.SkillDelay.FixedUpdate", this);
    // A running timeline steps the groups itself; stepping them here as well would advance them
    // twice per physics step.
    if (!skillInfo || skillInfo->running()) return;
    const float dt = engine::Time::fixedDeltaTime();
    for (auto& g : ownGroups_)
        if (g) g->Step(dt);
}

engine::GameObject* SkillDelay::OppositeTarget() const {
    TAMBLE_PATCH(engine::GameObject*, "Tamble.SkillDelay.OppositeTarget", this);
    const bool friendly = avatar && avatar->gameObject()->tag == "TagFriend";
    return engine::GameObject::FindWithTag(friendly ? "TagEnemy" : "TagFriend");
}

}  // namespace Tamble
