/*
 * Answers queries about the current run and writes back two things, the equip drop count and the
 * seed label. Nothing is cached: lookups start afresh from the static Game accessors or the HUD
 * link. When a link in that chain is null, the call gives 0, null or an empty optional, or does
 * nothing.
 */
#include "app/RunContextLink.h"

#include "app/Game.h"
#include "dungeon/Room.h"
#include "engine/script/PatchSlot.h"
#include "engine/ui/Text.h"
#include "hero/HudLink.h"

namespace Tamble {

namespace {

// Borrowed pointer: the hero record keeps ownership, so use it within the call and don't store it.
ItemPoolManager* HeroPools() {
    HeroData* hero = Game::curHeroData();
    return hero ? hero->itemPoolManager.get() : nullptr;
}

}  // namespace

int32_t RunContextLink::TryCount() {
    TAMBLE_PATCH(int32_t, "Tamble.RunContextLink.TryCount", this);
    const auto& game = Game::current();
    return game ? game->tryCount : 0;
}

// The first entry with the id wins and null entries are skipped. An entry with count 0 returns 0,
// while an id without an entry returns nullopt, so callers can tell the two apart.
std::optional<int32_t> RunContextLink::FragmentCount(uint32_t fragmentRowId) {
    TAMBLE_PATCH(std::optional<int32_t>, "Tamble.RunContextLink.FragmentCount", this, fragmentRowId);
    const auto& game = Game::current();
    if (!game || !game->achievementData) return std::nullopt;
    // The achievement record's list: Game::AddItemSlice counts fragments there.
    for (const auto& slice : game->achievementData->itemSliceDataList)
        if (slice && slice->id == fragmentRowId) return slice->count;
    return std::nullopt;
}

int32_t RunContextLink::CurrentRoomSceneType() {
    TAMBLE_PATCH(int32_t, "Tamble.RunContextLink.CurrentRoomSceneType", this);
    const auto& game = Game::current();
    Room* room = game ? game->curRoom() : nullptr;
    return room ? static_cast<int32_t>(room->sceneType()) : 0;
}

std::vector<uint32_t>* RunContextLink::HeroEquipPool(uint32_t key) {
    TAMBLE_PATCH(std::vector<uint32_t>*, "Tamble.RunContextLink.HeroEquipPool", this, key);
    ItemPoolManager* pools = HeroPools();
    return pools ? pools->equipPoolDic.Find(key) : nullptr;
}

int32_t RunContextLink::HeroEquipPoolCount() {
    TAMBLE_PATCH(int32_t, "Tamble.RunContextLink.HeroEquipPoolCount", this);
    ItemPoolManager* pools = HeroPools();
    return pools ? static_cast<int32_t>(pools->equipPoolDic.size()) : 0;
}

void RunContextLink::CountHeroEquipDrop() {
    TAMBLE_PATCH(void, "Tamble.RunContextLink.CountHeroEquipDrop", this);
    if (ItemPoolManager* pools = HeroPools()) ++pools->equipDropCount;
}

// The label is fetched anew per call; without a HUD or label the text is dropped, not kept for
// later.
void RunContextLink::ShowSeedLabel(const std::string& text) {
    TAMBLE_PATCH(void, "Tamble.RunContextLink.ShowSeedLabel", this, text);
    IDungeonHud* hud = HudLink::hud();
    if (engine::Text* label = hud ? hud->seedNumber() : nullptr) label->SetText(text);
}

}  // namespace Tamble
