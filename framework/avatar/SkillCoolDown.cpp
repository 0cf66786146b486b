#include "framework/avatar/SkillCoolDown.h"

#include "engine/core/FieldVisitor.h"
#include "engine/core/Time.h"
#include "framework/core/PublicComponentExt.h"

namespace framework {

void SkillCoolDown::Visit(engine::FieldVisitor& v) {
    v.Visit("CdTotal", CdTotal);
}

void SkillCoolDown::Begin() {
    elapsed_ = 0.f;
    running_ = CdTotal > 0.f;
    beganAt_ = engine::Time::timeD();
    onCDBegin.Invoke();
}

void SkillCoolDown::OnEnable() {
    PublicComponentExt::StartRoutineSingleton(this, Tick(), tick_);
}

engine::Routine SkillCoolDown::Tick() {
    for (;;) {
        engine::NextFixedStep step;
        co_await step;
        // The step in which the cool-down began does not count towards it.
        if (!running_ || engine::Time::timeD() == beganAt_) continue;
        // Accumulated in single precision on purpose: the step on which a cool-down clears (51 steps of
        // 0.02 s for 1 s) is part of how fights replay.
        elapsed_ += engine::Time::fixedDeltaTime();
        if (elapsed_ >= CdTotal) running_ = false;
    }
}

}  // namespace framework
