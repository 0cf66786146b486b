#include "framework/avatar/AvatarAttribute.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/avatar/Model.h"
#include "framework/core/PublicComponentExt.h"

namespace framework {

// Added over the model's colour: a cold blue that reads as slowed beside the red hurt flash.
const engine::Color AvatarAttribute::kSlowTint(0.f, 0.15f, 0.45f, 1.f);

void AvatarAttribute::Awake() {
    if (!avatarBase) avatarBase = GetComponent<AvatarBase>();
}

void AvatarAttribute::SetFreezeCount(int v) {
    // A lowering without its raise must not leave a negative count that swallows the next freeze.
    freezeCount_ = std::max(0, v);
    if (avatarBase && avatarBase->CurModel()) avatarBase->CurModel()->SetFreeze(freezeCount_ > 0);
}

float AvatarAttribute::AvatarAttributeSpeedScanl() const {
    return std::max(0.f, SpeedScanl + ArtifactSpeedScale);
}

float AvatarAttribute::SlowFactor() const {
    return speedDebuffRunning_ ? 1.f - std::clamp(speedDeInfo.speedDebuff, 0.f, 1.f) : 1.f;
}

void AvatarAttribute::SetSpeedDeInfo(const SpeedDebuffInfo& info) {
    speedDeInfo = info;
    if (!gameObject()->activeInHierarchy()) return;
    PublicComponentExt::StartRoutineSingleton(this, SpeedDebuffRoutine(info.debuffTime), debuffHandle_);
}

engine::Routine AvatarAttribute::SpeedDebuffRoutine(float seconds) {
    speedDebuffRunning_ = true;
    if (!slowTinted_ && avatarBase) {
        slowTinted_ = avatarBase->CurModel();
        if (slowTinted_) slowTinted_->PushColor(kSlowTint);
    }
    engine::WaitForSeconds wait{seconds};
    co_await wait;
    EndSlow();
}

void AvatarAttribute::EndSlow() {
    speedDebuffRunning_ = false;
    if (slowTinted_) slowTinted_->RemoveColor(kSlowTint);
    slowTinted_.reset();
}

void AvatarAttribute::OnDisable() {
    // A disabled creature's routines stop: the slow ends with them rather than staying on for good.
    EndSlow();
}

}  // namespace framework
