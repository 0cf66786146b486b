/*
 * Fills the engine's component registry in one pass: physics layers first, then the component
 * types, then the methods of Model and SkillInfo that can be called by name. Both helpers take the
 * key from the type itself, so a type and its operations meet under one name. Nothing is kept
 * here; the results live in the registry and the layer tables.
 */
#include "framework/avatar/CreatureComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/TypeName.h"
#include "framework/avatar/AnimationComponents.h"
#include "framework/avatar/AvatarAttribute.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/avatar/Ballistic.h"
#include "framework/avatar/ColliderTag.h"
#include "framework/avatar/Config.h"
#include "framework/avatar/CustomData.h"
#include "framework/avatar/EffectTimers.h"
#include "framework/avatar/EventColor.h"
#include "framework/avatar/EventFX.h"
#include "framework/avatar/EventSound.h"
#include "framework/avatar/FXPlayer.h"
#include "framework/avatar/Fades.h"
#include "framework/avatar/GameLayers.h"
#include "framework/avatar/HitBox.h"
#include "framework/avatar/LightningBolt.h"
#include "framework/avatar/Model.h"
#include "framework/avatar/PlayerStateManager.h"
#include "framework/avatar/Shadow.h"
#include "framework/avatar/SkillCoolDown.h"
#include "framework/avatar/SkillInfo.h"

namespace framework {

namespace {
template <class T>
void Reg() {
    engine::ComponentRegistry::Instance().Register<T>(engine::ShortTypeName<T>());
}
template <class T, class F>
void Op(const char* name, F fn) {
    // The compiler checks fn but not the spelling of name: after a method is renamed, the string
    // must stay as the clips have it.
    engine::ComponentRegistry::Instance().AddOperation(engine::ShortTypeName<T>(), name, fn);
}
}  // namespace

void RegisterCreatureComponents() {
    // Names run from layer 8 (Avatar) to 18 (Breakable); a name that is already set keeps its
    // number.
    GameLayers::Register();
    Reg<AvatarBase>();
    Reg<AvatarAttribute>();
    Reg<PlayerStateManager>();
    Reg<Model>();
    Reg<AnimationListener>();
    Reg<AnimationPlayConfig>();
    Reg<AnimationTimer>();
    Reg<StrengthRecovery>();
    Reg<ColliderRelay>();
    Reg<SkillInfo>();
    Reg<SkillCoolDown>();
    Reg<HitBox>();
    Reg<Config>();
    Reg<ColliderTag>();
    Reg<LightningBolt>();
    Reg<HitBoxGroup>();
    Reg<Shadow>();
    Reg<SkillShadow>();
    // Declares no Visit: the flight's data comes through Shoot, not from template fields.
    Reg<Ballistic>();
    Reg<WeaponInfo>();
    Reg<FXPlayer>();
    Reg<EventFX>();
    Reg<EventSound>();
    Reg<EventColor>();
    Reg<FadeIn>();
    Reg<FadeOut>();
    Reg<DelayPlay>();
    Reg<DestroyTimer>();
    Reg<CustomData>();
    Reg<DrawBounds>();
    // The skill clip events arrive at the model (the animator's object).
    Op<Model>("HurtBegin", &Model::HurtBegin);
    Op<Model>("HurtEnd", &Model::HurtEnd);
    Op<Model>("Shadow", &Model::Shadow);
    Op<Model>("BulletTime_Begin", &Model::BulletTime_Begin);
    Op<Model>("BulletTime_End", &Model::BulletTime_End);
    Op<Model>("DarkScene_End", &Model::DarkScene_End);
    Op<Model>("NullFunction", &Model::NullFunction);
    // A skill object's own clip calls them on the skill itself.
    Op<SkillInfo>("HurtBegin", &SkillInfo::HurtBegin);
    // HurtEnd is also an operation of Model; the type is part of the key, so the two entries stay
    // apart.
    Op<SkillInfo>("HurtEnd", &SkillInfo::HurtEnd);
    Op<SkillInfo>("NullFunction", &SkillInfo::NullFunction);
}

}  // namespace framework
