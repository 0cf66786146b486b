/*
 * Rebuilds the table managers and starts a load. LoadTables drops the managers of an earlier load,
 * creates new ones and passes the callbacks on to TblLoader. Creating a manager registers it
 * there, so the order of calls in CreateManagers becomes the order of requests. The loader fixes
 * its request count when its own LoadTables runs, which is why the managers must exist by then.
 */
#include "tables/TblConfig.h"

#include "engine/script/PatchSlot.h"
#include "tables/DungeonTableManagers.h"
#include "tables/ItemTableManager.h"
#include "tables/MonsterTableManager.h"
#include "tables/OtherTableManagers.h"

namespace Tamble {

void TblConfig::CreateManagers() {
    TAMBLE_PATCH(void, "Tamble.TblConfig.CreateManagers");
    // Load order: the ITEM_POOL manager reads the item lists, so ITEM comes first.
    BuffTableManager::Instance().Init();
    HeroTableManager::Instance().Init();
    ItemTableManager::Instance().Init();
    LocalizeWordTableManager::Instance().Init();
    MonsterTableManager::Instance().Init();
    SceneTableManager::Instance().Init();
    SkillTableManager::Instance().Init();
    StoryTableManager::Instance().Init();
    MonsterGroupTableManager::Instance().Init();
    SeedTableManager::Instance().Init();
    MapTableManager::Instance().Init();
    HotWaxWeightTableManager::Instance().Init();
    ItemPoolTableManager::Instance().Init();
    ConsumablePoolTableManager::Instance().Init();
    SceneIconTableManager::Instance().Init();
    AttrTypeTableManager::Instance().Init();
    AttrNodeTableManager::Instance().Init();
    AttrNodeLevTableManager::Instance().Init();
    MachineBombTableManager::Instance().Init();
    BossRoomCreateMonsterTableManager::Instance().Init();
    GuiderTableManager::Instance().Init();
    AchievementTableManager::Instance().Init();
    AchievementAwardTableManager::Instance().Init();
    ItemGroupTableManager::Instance().Init();
    ItemProbabilityTableManager::Instance().Init();
    HeroUnlockTableManager::Instance().Init();
}

void TblConfig::LoadTables(std::function<void()> allTblComplete, std::function<void(float)> proCallback,
                           int oneFrameWorkCnt) {
    TAMBLE_PATCH(void, "Tamble.TblConfig.LoadTables", this, allTblComplete, proCallback, oneFrameWorkCnt);
    // A boot reads every table afresh: rows a former boot of this process loaded (and their indexes)
    // would be refused as delivered twice.
    TblLoader::Instance().DropManagers();
    // Must follow the drop: Instance() then makes each dropped manager anew and registers it in
    // this order. Dropping afterwards would take the new managers out of the loader before it
    // could request them.
    CreateManagers();
    // Both callbacks may be empty. A budget of zero or less sends the requests without pausing
    // between batches.
    TblLoader::Instance().LoadTables(std::move(allTblComplete), std::move(proCallback), oneFrameWorkCnt);
}

}  // namespace Tamble
