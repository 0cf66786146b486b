/*
 * Fills the engine's component registry with the hero, its weapon controllers and the skill
 * components, so that each type is tied to a text name. RegisterHeroTypes does all the work on the
 * one shared registry instance: Register ties a class to its name, and AddOperation files a method
 * under a type name and an operation name. The compiler checks the classes and method pointers but
 * not the strings, so renaming a class leaves its registered name as it was.
 */
#include "hero/HeroTypes.h"

#include "engine/core/ComponentRegistry.h"
#include "hero/CasterMovement.h"
#include "hero/Hero.h"
#include "hero/HeroController_DaJian.h"
#include "hero/HeroController_FaZhang.h"
#include "hero/HeroController_Jian.h"
#include "hero/SkillBallistic.h"
#include "hero/SkillBase.h"
#include "hero/SkillDash.h"
#include "hero/SkillDelay.h"
#include "hero/SkillDelayKinds.h"
#include "hero/SkillHock.h"
#include "hero/SkillMagicBall.h"
#include "hero/SkillProjectiles.h"
#include "hero/SkillRange.h"
#include "hero/SkillRangeCtr.h"
#include "hero/SkillRaycast.h"
#include "hero/SkillRepeat.h"

namespace Tamble {

void RegisterHeroTypes() {
    auto& r = engine::ComponentRegistry::Instance();
    r.Register<SkillMagicBall>("SkillMagicBall");
    r.Register<UseRepeatSkill>("UseRepeatSkill");
    r.Register<SkillAimed>("SkillAimed");
    r.Register<SkillRangeCtr_boss08_S02>("SkillRangeCtr_boss08_S02");
    r.Register<SkillRangeCtr_boss10_S01>("SkillRangeCtr_boss10_S01");
    r.Register<SkillCreateBomb>("SkillCreateBomb");
    r.Register<SkillFollowToPlayer>("SkillFollowToPlayer");
    r.Register<SkillGravitation>("SkillGravitation");
    r.Register<SkillPush>("SkillPush");
    r.Register<SkillProtect>("SkillProtect");
    r.Register<HeroController_FaZhang>("HeroController_FaZhang");
    r.Register<SkillHock>("SkillHock");
    // The operation's first argument repeats the string given to Register, so the two must be
    // changed together. The method must also be accessible from this free function.
    r.AddOperation("SkillHock", "HockExtend", &SkillHock::HockExtend);
    r.AddOperation("SkillHock", "HockWait", &SkillHock::HockWait);
    r.AddOperation("SkillHock", "HockBack", &SkillHock::HockBack);
    r.Register<SkillRaycast>("SkillRaycast");
    r.Register<SkillRange>("SkillRange");
    r.Register<SkillRangePlane>("SkillRangePlane");
    // Filed under SkillRange alone; SkillRangePlane gets no entry of its own here.
    r.AddOperation("SkillRange", "Delete", &SkillRange::Delete);
    r.Register<HeroController_Jian>("HeroController_Jian");
    r.Register<HeroController_DaJian>("HeroController_DaJian");
    r.Register<missileControl>("missileControl");
    r.Register<MoveToTarget>("MoveToTarget");
    r.Register<xb2_she_S_01>("xb2_she_S_01");
    r.AddOperation("missileControl", "ShowSkillRange", &missileControl::ShowSkillRange);
    r.AddOperation("xb2_she_S_01", "Test", &xb2_she_S_01::Test);
    r.Register<SkillDash>("SkillDash");
    r.Register<SkillFollowToTarget>("SkillFollowToTarget");
    r.Register<SkillJump>("SkillJump");
    r.Register<PlayBodyPartAnimation>("PlayBodyPartAnimation");
    r.AddOperation("SkillJump", "Move", &SkillJump::Move);
    // SkillDelay appears here only as an operation owner, so an operation's type name need not
    // have a Register call beside it.
    r.AddOperation("SkillDelay", "OnSkillPause", &SkillDelay::OnSkillPause);
    r.AddOperation("SkillDelay", "OnSkillRestore", &SkillDelay::OnSkillRestore);
    r.Register<SkillCommon>("SkillCommon");
    r.Register<Skill>("Skill");
    r.Register<SkillWeapon>("SkillWeapon");
    r.Register<SkillCard>("SkillCard");
    r.Register<SkillDDJ>("SkillDDJ");
    r.Register<SkillBallistic>("SkillBallistic");
    r.Register<Hero>("Hero");
    // Follows Hero's own Register call, the order kept for each type that has both calls here.
    r.AddOperation("Hero", "Bomb", &Hero::Bomb);
}

}  // namespace Tamble
