#include "framework/avatar/AvatarAttribute.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/avatar/Model.h"
#include "framework/core/PublicComponentExt.h"

namespace framework {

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
    engine::WaitForSeconds wait{seconds};
    co_await wait;
    speedDebuffRunning_ = false;
}

}  // namespace framework
