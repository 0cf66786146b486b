/*
 * Fills the callback slots of the shared random run context. Each callback looks up the current
 * game, hero or HUD when it is called, so one binding serves later runs too, and binding again
 * just replaces the callbacks. Without a game or hero they give zero, null or no value, or do
 * nothing.
 */
#include "app/RunContextBinding.h"

#include "app/Game.h"
#include "dungeon/Room.h"
#include "engine/ui/Text.h"
#include "framework/gameplay/random/RandomRunContext.h"
#include "hero/HudLink.h"

namespace Tamble {

namespace {

ItemPoolManager* HeroPools() {
    HeroData* hero = Game::curHeroData();
    return hero ? hero->itemPoolManager.get() : nullptr;
}

}  // namespace

void BindRunContext() {
    auto& context = framework::RandomRunContext::Get();
    context.tryCount = [] {
        const auto& game = Game::current();
        return game ? game->tryCount : 0;
    };
    context.fragmentCount = [](uint32_t fragmentRowId) -> std::optional<int32_t> {
        const auto& game = Game::current();
        if (!game || !game->achievementData) return std::nullopt;
        // The achievement record's list: Game::AddItemSlice counts fragments there.
        for (const auto& slice : game->achievementData->itemSliceDataList)
            if (slice && slice->id == fragmentRowId) return slice->count;
        // No value means the fragment was not found, which differs from a slice that is there with
        // a count of 0.
        return std::nullopt;
    };
    context.currentRoomSceneType = [] {
        const auto& game = Game::current();
        Room* room = game ? game->curRoom() : nullptr;
        return room ? static_cast<int32_t>(room->sceneType()) : 0;
    };
    // Hands out a pointer to the pool, not a copy, so the caller must not keep it past the hero
    // record.
    context.heroEquipPool = [](uint32_t key) -> std::vector<uint32_t>* {
        ItemPoolManager* pools = HeroPools();
        if (!pools) return nullptr;
        return pools->equipPoolDic.Find(key);
    };
    context.heroEquipPoolCount = [] {
        ItemPoolManager* pools = HeroPools();
        return pools ? static_cast<int32_t>(pools->equipPoolDic.size()) : 0;
    };
    context.countHeroEquipDrop = [] {
        if (ItemPoolManager* pools = HeroPools()) ++pools->equipDropCount;
    };
    context.showSeedLabel = [](const std::string& text) {
        IDungeonHud* hud = HudLink::hud();
        if (engine::Text* label = hud ? hud->seedNumber() : nullptr) label->SetText(text);
    };
}

}  // namespace Tamble
