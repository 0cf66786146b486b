#include "framework/gameplay/random/ChestSilverEntityPool.h"

#include "engine/script/PatchSlot.h"
#include "framework/gameplay/random/ChapterRandom.h"
#include "framework/gameplay/random/RandomRunContext.h"
#include "table.pb.h"

namespace Tamble {

uint32_t ChestSilverEntityPool::GetIdByIndex() {
    TAMBLE_PATCH(uint32_t, "Tamble.ChestSilverEntityPool.GetIdByIndex", this);
    framework::IRunContext& context = framework::RandomRunContext::Get();
    const int32_t chapter = ChapterRandom::current ? ChapterRandom::current->chapterIndex : 0;
    const uint32_t fallback = chapter == 0 ? kChapterZeroItemId : kWeaponBaseId;
    const int32_t poolCount = context.HeroEquipPoolCount();
    // No equipment pools at all: clamping to 1..0 has no answer, so nothing can be drawn.
    if (poolCount < 1) return fallback;

    int32_t key = chapter + (context.CurrentRoomSceneType() == Table::SCENE_TYPE_BOSS ? 1 : 0);
    if (key < 1) key = 1;
    if (key > poolCount) key = poolCount;
    for (int32_t k = key; k >= 1; --k) {
        std::vector<uint32_t>* pool = context.HeroEquipPool(static_cast<uint32_t>(k));
        if (pool == nullptr || pool->empty()) continue;
        // Inclusive draw of 0..count-1 on the pool's own stream; kept so saved runs replay.
        const int32_t index = Next(static_cast<int32_t>(pool->size()) - 1);
        const uint32_t id = (*pool)[static_cast<size_t>(index)];
        pool->erase(pool->begin() + index);
        context.CountHeroEquipDrop();
        // Chapter 0 always yields the same item, after the draw and the removal; kept so saved runs replay.
        return chapter == 0 ? kChapterZeroItemId : id;
    }
    return fallback;
}

}  // namespace Tamble
