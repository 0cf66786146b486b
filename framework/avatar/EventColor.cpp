/*
 * Counts fixed-step time from Start, pushes a scaled colour onto the current model once delayTime
 * has passed and takes it off lastTime seconds later, then destroys the component. Step drives
 * both changes. shown_ records that the colour is out, so Clear, which Step and OnDestroy both
 * call, removes it only once.
 */
#include "framework/avatar/EventColor.h"

#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "framework/avatar/Model.h"
#include "framework/avatar/PlayerStateManager.h"
#include "framework/core/PublicComponentExt.h"

namespace framework {

void EventColor::Visit(engine::FieldVisitor& v) {
    v.Visit("delayTime", delayTime);
    v.Visit("lastTime", lastTime);
    v.Visit("power", power);
    v.Visit("color", color);
}

engine::Color EventColor::shownColor() const {
    return engine::Color(color.r * power, color.g * power, color.b * power, color.a);
}

void EventColor::OnEnable() {
    ComponentLoop::StartFixedStepLoop(
        this, [this] { Step(); }, loop_);
}

void EventColor::Start() {
    timer_ = 0.0;
    shown_ = false;
}

void EventColor::Step() {
    if (!psm) return;  // a description on a skill object
    timer_ += engine::Time::fixedDeltaTime();
    Model* model = psm->CurModel();
    if (!shown_ && timer_ + 1e-6 >= delayTime) {
        shown_ = true;
        if (model) model->PushColor(shownColor());
    }
    // Both times run from Start: delayTime 0.5 and lastTime 2 end the tint at 2.5 seconds.
    if (shown_ && timer_ + 1e-6 >= static_cast<double>(delayTime) + lastTime) {
        Clear();
        engine::Destroy(this);
    }
}

void EventColor::Clear() {
    if (!shown_) return;
    shown_ = false;
    if (psm && psm->CurModel()) psm->CurModel()->RemoveColor(shownColor());
}

void EventColor::OnDestroy() {
    Clear();
}

}  // namespace framework
