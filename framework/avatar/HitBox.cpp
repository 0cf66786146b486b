#include "framework/avatar/HitBox.h"

#include <limits>

#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"

namespace framework {

engine::Collider* HitBox::collider() const {
    return GetComponent<engine::Collider>();
}

void HitBox::OnTriggerEnter(engine::Collider* other) {
    if (group_) group_->Touch(this, other);
}

void HitBox::Visit(engine::FieldVisitor& v) {
    v.Visit("boomDist", boomDist);
    v.Visit("hockDist", hockDist);
    v.Visit("hurtDist", hurtDist);
    v.Visit("hurtSpeed", hurtSpeed);
    v.Visit("hurtAirDistort", hurtAirDistort);
    v.Visit("hurtMaxHeight", hurtMaxHeight);
    v.Visit("hurtSmoothTime", hurtSmoothTime);
    v.Visit("hurtRecoverTime", hurtRecoverTime);
    v.Visit("damageCount", damageCount);
    int ht = static_cast<int>(hitType);
    v.Visit("hitType", ht);
    if (v.reading()) hitType = static_cast<HitType>(ht < 0 || ht > 2 ? 0 : ht);
    v.Visit("useGroupProp", useGroupProp);
    v.Visit("beginTime", beginTime);
    v.Visit("endTime", endTime);
    v.Visit("loseEffectAfterHit", loseEffectAfterHit);
    v.Visit("moveDir", moveDir);
    v.Visit("damageScale", damageScale);
}

void HitBoxGroup::SetUp() {
    boxes_.clear();
    hurtAvatarCount_ = 0;
    testing_ = false;
    timed_ = false;
}

void HitBoxGroup::AddBox(HitBox* box) {
    if (!box) return;
    boxes_.emplace_back(box);
    box->group_ = this;
}

void HitBoxGroup::InitDynamic(float beginTime, float duration) {
    begin_ = beginTime;
    duration_ = duration;
    elapsed_ = 0.0;
    timed_ = true;
    testing_ = beginTime <= 0.f && duration > 0.f;
}

void HitBoxGroup::SetTesting(bool on) {
    timed_ = false;
    testing_ = on;
}

void HitBoxGroup::Stop() {
    timed_ = false;
    testing_ = false;
}

void HitBoxGroup::Step(float dt) {
    if (!timed_) return;
    elapsed_ += dt;
    if (duration_ >= std::numeric_limits<float>::max()) {
        testing_ = elapsed_ + 1e-6 >= begin_;
        return;
    }
    testing_ = elapsed_ + 1e-6 >= begin_ && elapsed_ + 1e-6 < static_cast<double>(begin_) + duration_;
    if (elapsed_ + 1e-6 >= static_cast<double>(begin_) + duration_) timed_ = false;
}

void HitBoxGroup::Touch(HitBox* /*box*/, engine::Collider* other) {
    onHit.Invoke(other);
}

}  // namespace framework
