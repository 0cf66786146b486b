/*
 * Enters the dungeon's component types in the engine's shared ComponentRegistry, each under a text
 * name, then lets RegisterDungeonObjects run its own registration.
 */
#include "dungeon/DungeonTypes.h"

#include "dungeon/BossRoomCreateMonster.h"
#include "dungeon/BreakableFragment.h"
#include "dungeon/Gate.h"
#include "dungeon/LevelMarkers.h"
#include "dungeon/SceneEntityManager.h"
#include "dungeon/SnowBallAvatar.h"
#include "engine/core/ComponentRegistry.h"

namespace Tamble {

// The template argument gives the type and the string the name it is registered under. The two are
// separate: renaming a class leaves the string as it was, and changing a string breaks whatever
// looks the type up by the old one. A new component of this group needs its own line here.
void RegisterDungeonTypes() {
    auto& r = engine::ComponentRegistry::Instance();
    r.Register<Gate>("Gate");
    r.Register<GateToNextChapter>("GateToNextChapter");
    r.Register<GateToDungeon>("GateToDungeon");
    r.Register<SceneEntityManager>("SceneEntityManager");
    r.Register<ItemLevelConfig>("ItemLevelConfig");
    r.Register<RandomConsumable>("RandomConsumable");
    r.Register<Coin>("Coin");
    r.Register<Chest_Normal>("Chest_Normal");
    r.Register<Chest_Bronze>("Chest_Bronze");
    r.Register<Chest_Silver>("Chest_Silver");
    r.Register<Chest_Gold>("Chest_Gold");
    r.Register<Heart>("Heart");
    r.Register<Heart_Half>("Heart_Half");
    r.Register<Heart_Gray>("Heart_Gray");
    r.Register<Heart_GrayHalf>("Heart_GrayHalf");
    r.Register<Key>("Key");
    r.Register<Bomb>("Bomb");
    r.Register<MonsterConfig>("MonsterConfig");
    r.Register<PetSpawnPos>("PetSpawnPos");
    r.Register<CreateMonsterRect>("CreateMonsterRect");
    r.Register<DarkScene>("DarkScene");
    r.Register<SnowBallAvatar>("SnowBallAvatar");
    r.Register<BossRoomCreateMonster>("BossRoomCreateMonster");
    RegisterDungeonObjects();
}

}  // namespace Tamble
