/*
 * Stateless helpers that item effect handlers call to read numbers from an item's table row, reach
 * the hero and room, drop pickups, show toasts, roll and round. Hero and room are looked up
 * through Game at the moment of the call, so a handler that runs long after it was bound works on
 * the run as it is now. A missing row, hero, room or HUD gives an empty result, a zero or a
 * skipped action. A reset entry also empties the shared lists of ItemEffectLinks.
 */
#include "items/ItemEffectUtil.h"

#include <cfenv>

#include "app/Game.h"
#include "dungeon/DungeonWindows.h"
#include "dungeon/Room.h"
#include "engine/core/Random.h"
#include "engine/core/ResetRegistry.h"
#include "engine/core/Transform.h"
#include "engine/script/PatchSlot.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/gameplay/random/ItemEntityRandom.h"
#include "hero/HeroData.h"
#include "hero/HudLink.h"
#include "hero/HeroServices.h"
#include "items/ItemEffectLinks.h"
#include "table.pb.h"
#include "tables/QNLocalize.h"

namespace Tamble {

// The lists are static and a handler built by Bind keeps its item alive, so without this clear the
// items of an earlier run would go on answering.
TAMBLE_REGISTER_RESET("items.effectLinks", [] {
    ItemEffectLinks::onBombLater.Clear();
    ItemEffectLinks::showLayoutFuncs.Clear();
    ItemEffectLinks::showAllSpecRoomIconFuncs.Clear();
    ItemEffectLinks::showHideRoomFuncs.Clear();
});

namespace effects {

namespace {
// A list too short for the index reads as no value: with one entry, index 0 gives it and index 1
// gives none. Only the upper end is checked, so i must not be negative.
std::optional<int32_t> At(const google::protobuf::RepeatedField<int32_t>& list, int i) {
    if (i >= list.size()) return std::nullopt;
    return list.Get(i);
}
}  // namespace

// A missing row and a missing parameter both give no value, which callers can tell from a stored
// 0.
std::optional<int32_t> P0(const ItemData& item) {
    TAMBLE_PATCH(std::optional<int32_t>, "Tamble.effects.P0", item);
    const Table::ITEM* row = item.iTbl();
    return row ? At(row->desc_parameters(), 0) : std::nullopt;
}

std::optional<int32_t> E0(const ItemData& item) {
    TAMBLE_PATCH(std::optional<int32_t>, "Tamble.effects.E0", item);
    const Table::ITEM* row = item.iTbl();
    return row ? At(row->ext_parameters(), 0) : std::nullopt;
}

std::optional<int32_t> E1(const ItemData& item) {
    TAMBLE_PATCH(std::optional<int32_t>, "Tamble.effects.E1", item);
    const Table::ITEM* row = item.iTbl();
    return row ? At(row->ext_parameters(), 1) : std::nullopt;
}

int32_t ExtCount(const ItemData& item) {
    TAMBLE_PATCH(int32_t, "Tamble.effects.ExtCount", item);
    const Table::ITEM* row = item.iTbl();
    return row ? row->ext_parameters_size() : 0;
}

// Items of the same row share one key, and an item whose id has no row gets 0.
int64_t Key(const ItemData& item) {
    TAMBLE_PATCH(int64_t, "Tamble.effects.Key", item);
    return static_cast<int64_t>(item.tableID());
}

HeroData* CurHero() {
    TAMBLE_PATCH(HeroData*, "Tamble.effects.CurHero");
    return Game::curHeroData();
}

Room* CurRoom() {
    TAMBLE_PATCH(Room*, "Tamble.effects.CurRoom");
    const auto& game = Game::current();
    return game ? game->curRoom() : nullptr;
}

glm::vec3 HeroPos(HeroData* hero) {
    TAMBLE_PATCH(glm::vec3, "Tamble.effects.HeroPos", hero);
    if (hero && hero->avatar && hero->avatar->transform()) return hero->avatar->transform()->position();
    return glm::vec3(0.f);
}

void DropAt(uint32_t id, glm::vec3 position) {
    TAMBLE_PATCH(void, "Tamble.effects.DropAt", id, position);
    if (Room* room = CurRoom()) room->DropItem(id, position, false);
}

void DropAtHero(HeroData* hero, uint32_t id) {
    TAMBLE_PATCH(void, "Tamble.effects.DropAtHero", hero, id);
    DropAt(id, HeroPos(hero));
}

void Tip(const char* text) {
    TAMBLE_PATCH(void, "Tamble.effects.Tip", text);
    HeroServices::ShowTip(QNLocalizeEx::Localize(text), 1.5f);
}

float U() {
    TAMBLE_PATCH(float, "Tamble.effects.U");
    return engine::Random::value();
}

int32_t Nearest(double x) {
    TAMBLE_PATCH(int32_t, "Tamble.effects.Nearest", x);
    // Banker's rounding: the bonuses players saw were rounded this way (2.5 -> 2, 3.5 -> 4).
    const int old = std::fegetround();
    // nearbyint follows the current rounding mode, so the mode is set for this one call and then
    // put back for the code around it.
    std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(x);
    std::fesetround(old);
    return static_cast<int32_t>(r);
}

std::function<int32_t(int32_t, int32_t)> ItemDraw(ItemData& item) {
    TAMBLE_PATCH(std::function<int32_t(int32_t, int32_t)>, "Tamble.effects.ItemDraw", item);
    // Looked up once and kept as a bare pointer, so the returned function must not outlive the
    // stream. Without a stream each draw gives lo.
    framework::ItemEntityRandom* stream = item.ItemRandom();
    return [stream](int32_t lo, int32_t hi) { return stream ? stream->Next(lo, hi) : lo; };
}

// The caller owns the returned vector, so a loop over it holds even when an effect changes the
// room's own list.
std::vector<MonsterData*> Enemies() {
    TAMBLE_PATCH(std::vector<MonsterData*>, "Tamble.effects.Enemies");
    Room* room = CurRoom();
    return room ? room->enemyDataListCopy() : std::vector<MonsterData*>{};
}

void RefreshLifeCount() {
    TAMBLE_PATCH(void, "Tamble.effects.RefreshLifeCount");
    if (IDungeonHud* hud = HudLink::hud()) hud->RefreshLifeCount(false);
}

void RefreshMap() {
    TAMBLE_PATCH(void, "Tamble.effects.RefreshMap");
    DungeonWindows::Get().RefreshMap(false);
}

}  // namespace effects
}  // namespace Tamble
