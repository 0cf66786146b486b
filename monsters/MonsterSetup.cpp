/*
 * Fills two by-name registries: one for the scene components of the monster side, with a few
 * methods callable by name, and one for the behaviour-tree tasks. RegisterMonsterTypes does both,
 * as it ends by calling RegisterBehaviorTasks, which can also run alone. A type absent from these
 * lists cannot be found there by name, so a new component or task needs its line here.
 */
#include "monsters/MonsterSetup.h"

#include "engine/bt/TaskRegistry.h"
#include "engine/core/ComponentRegistry.h"
#include "monsters/BehaviorVariable.h"
#include "monsters/CheckWallAvatar.h"
#include "monsters/CoolDownTimer.h"
#include "monsters/Followers.h"
#include "monsters/HazardAvatars.h"
#include "monsters/Monster.h"
#include "monsters/MonsterSkills.h"
#include "monsters/MonsterSpawn.h"
#include "monsters/MovementTasks.h"
#include "monsters/Pet.h"
#include "monsters/PingPangAvatar.h"
#include "monsters/ShuangZi.h"
#include "monsters/SkillTasks.h"

namespace Tamble {

void RegisterMonsterTypes() {
    auto& r = engine::ComponentRegistry::Instance();
    // Base classes such as this one and Monster have entries of their own beside the classes
    // derived from them, so each can be asked for directly.
    r.Register<AvatarNPC>("AvatarNPC");
    r.Register<Monster>("Monster");
    r.Register<DunMonster>("DunMonster");
    r.Register<BehaviorVariable>("BehaviorVariable");
    r.Register<CheckCollision>("CheckCollision");
    r.Register<CheckWallAvatar>("CheckWallAvatar");
    r.Register<MonsterRecord>("MonsterRecord");
    r.Register<ShuangZiAvatar>("ShuangZiAvatar");
    r.Register<ShuangZiBossManager>("ShuangZiBossManager");
    r.Register<SkillRollingBall>("SkillRollingBall");
    r.Register<SkillSpawn>("SkillSpawn");
    r.Register<SkillSuicide>("SkillSuicide");
    r.Register<SkillSummon>("SkillSummon");
    // Ties a text name to the method, next to the component's own name. The compiler checks the
    // method pointer but neither string, so a rename has to be carried into both by hand.
    r.AddOperation("SkillSummon", "SetParam", &SkillSummon::SetParam);
    r.Register<SkillThrow>("SkillThrow");
    r.Register<Pet>("Pet");
    r.Register<PetTrigger>("PetTrigger");
    r.Register<PingPangAvatar>("PingPangAvatar");
    r.Register<TrapAvatar>("TrapAvatar");
    r.Register<TouchHurtAvatar>("TouchHurtAvatar");
    r.Register<HotWaxAvatar>("HotWaxAvatar");
    r.Register<TentacleAvatar>("TentacleAvatar");
    // The string is the lookup key and has the same spelling as the class. Changing it alone would
    // break every lookup under the present name.
    r.Register<DestoryOnDeadAvatar>("DestoryOnDeadAvatar");
    r.Register<ItemFollow>("ItemFollow");
    r.Register<GazeToTarget>("GazeToTarget");
    r.Register<GuideSoundFxCtr>("GuideSoundFxCtr");
    r.AddOperation("GuideSoundFxCtr", "PlaySoundFx", &GuideSoundFxCtr::PlaySoundFx);
    r.Register<CollissionTest>("CollissionTest");
    r.Register<Delay>("Delay");
    r.AddOperation("Delay", "DelayFunc", &Delay::DelayFunc);
    // Callers of the full start-up get the tree tasks from here and need no second call.
    RegisterBehaviorTasks();
}

// Needs nothing from RegisterMonsterTypes, so a tool that only checks trees can fill the task
// registry without the components.
void RegisterBehaviorTasks() {
    auto& t = engine::bt::TaskRegistry::Instance();
    t.Register<MoveBack>("MoveBack");
    t.Register<Flee>("Flee");
    t.Register<Seek>("Seek");
    t.Register<MoveTo>("MoveTo");
    t.Register<RandomMove>("RandomMove");
    t.Register<MoveDiffToTarget>("MoveDiffToTarget");
    t.Register<MoveOffsetToTarget>("MoveOffsetToTarget");
    t.Register<MoveToTargetBehind>("MoveToTargetBehind");
    t.Register<MoveDiffToSelf>("MoveDiffToSelf");
    t.Register<MoveOffsetToSelf>("MoveOffsetToSelf");
    t.Register<Teleport>("Teleport");
    t.Register<TurnTo>("TurnTo");
    t.Register<SetAvatarTransform>("SetAvatarTransform");
    t.Register<UseSkill>("UseSkill");
    t.Register<UseFollowSkill>("UseFollowSkill");
    t.Register<UseMovableSkill>("UseMovableSkill");
    t.Register<SkillMovableSetDir>("SkillMovableSetDir");
    t.Register<SkillMoveToTarget>("SkillMoveToTarget");
    t.Register<UseSkillWithoutReset>("UseSkillWithoutReset");
    // Tree files refer to tasks by these exact strings, odd spellings included; a tree that uses a
    // changed name would no longer find its task.
    t.Register<SetAvatarVeloccityDelayTime>("SetAvatarVeloccityDelayTime");
    t.Register<SetAvatarVeloccity>("SetAvatarVeloccity");
    t.Register<ResetAvatarVeloccity>("ResetAvatarVeloccity");
    t.Register<SetAvatarSpeed>("SetAvatarSpeed");
    t.Register<SetAvatarNeedCalcReflect>("SetAvatarNeedCalcReflect");
    t.Register<PlayPerformState>("PlayPerformState");
    t.Register<WaitForStateEnd>("WaitForStateEnd");
    t.Register<PlayFX>("PlayFX");
    t.Register<ColorUpdate>("ColorUpdate");
    t.Register<AddBehaviorComponent>("AddBehaviorComponent");
    t.Register<MonsterWakeup>("MonsterWakeup");
    t.Register<RandomRepeaterCount>("RandomRepeaterCount");
    t.Register<GetTargetOffset>("GetTargetOffset");
    t.Register<FindGo>("FindGo");
    t.Register<InstanceGo>("InstanceGo");
    t.Register<SetData>("SetData");
    t.Register<GetData>("GetData");
    t.Register<CheckPlayerState>("CheckPlayerState");
    t.Register<CheckPlayerHp>("CheckPlayerHp");
    t.Register<GetSummonNumber>("GetSummonNumber");
    t.Register<IsMonsterWakeup>("IsMonsterWakeup");
    t.Register<WithinDistanceXZ>("WithinDistanceXZ");
    t.Register<WithinDistanceByRect>("WithinDistanceByRect");
}

}  // namespace Tamble
