#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <glm/vec3.hpp>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Event.h"
#include "framework/core/HookList.h"
#include "items/ItemData.h"

namespace Tamble {

class HeroData;
class MonsterData;
class Room;

// Shared pieces of the effect families: row parameters, the hero's spot, drops, toasts, chance rolls
// and the subscribe rule (remove the same handler first, so a re-application never doubles it).
namespace effects {

// DamageType values.
constexpr int32_t kDamageNormal = 1;
constexpr int32_t kDamageBomb = 2;

// Item kinds dropped by effects.
constexpr uint32_t kCoin = 101, kGreenCrystal = 102, kBattery = 103, kBomb = 104;
constexpr uint32_t kRedHeart = 111, kGrayHeart = 112, kRedHeartHalf = 113, kGrayHeartHalf = 114;

std::optional<int32_t> P0(const ItemData& item);
std::optional<int32_t> E0(const ItemData& item);
std::optional<int32_t> E1(const ItemData& item);
int32_t ExtCount(const ItemData& item);
// The table id as a bonus key.
int64_t Key(const ItemData& item);

// The run's hero record and room as they are now (event handlers run long after their dispatch).
HeroData* CurHero();
Room* CurRoom();
glm::vec3 HeroPos(HeroData* hero);
// A pickup of kind `id` through the room's drop rules, not as goods.
void DropAt(uint32_t id, glm::vec3 position);
void DropAtHero(HeroData* hero, uint32_t id);
// The localised toast of a refusal, 1.5 seconds.
void Tip(const char* text);
// The engine's unseeded uniform value in [0, 1]; effect rolls never draw from a run stream.
float U();
// Nearest integer, halves to the even neighbour. Callers form their products as the formulas did:
// single-precision factors, the float result of a float scaling kept as it is.
int32_t Nearest(double x);
// A draw function over the item's own seeded stream, both ends included.
std::function<int32_t(int32_t, int32_t)> ItemDraw(ItemData& item);
// The current room's enemy records as they are when asked.
std::vector<MonsterData*> Enemies();

// A handler holding its item, as a delegate holds its target: a used card leaves its slot but its
// subscriptions live on until its own handlers remove them.
template <class... A>
std::function<void(A...)> Bind(ItemData& item,
                               std::type_identity_t<std::function<void(ItemData&, A...)>> fn) {
    std::shared_ptr<ItemData> held = item.weak_from_this().lock();
    ItemData* raw = &item;  // an unshared record (tests) lives as long as its owner
    return [held, raw, fn](A... a) { fn(*raw, std::forward<A>(a)...); };
}
template <class R>
std::function<R()> BindR(ItemData& item, std::type_identity_t<std::function<R(ItemData&)>> fn) {
    std::shared_ptr<ItemData> held = item.weak_from_this().lock();
    ItemData* raw = &item;
    return [held, raw, fn]() { return fn(*raw); };
}

// Subscribe (remove first), add (no removal) and unsubscribe on the hero record's hook lists.
template <class... A>
void Subscribe(framework::HookList<void(A...)>& hook, ItemData& item, const std::string& name,
               std::type_identity_t<std::function<void(ItemData&, A...)>> fn) {
    hook.RemoveLast(&item, name);
    hook.Add(&item, name, Bind<A...>(item, std::move(fn)));
}
template <class... A>
void AddTo(framework::HookList<void(A...)>& hook, ItemData& item, const std::string& name,
           std::type_identity_t<std::function<void(ItemData&, A...)>> fn) {
    hook.Add(&item, name, Bind<A...>(item, std::move(fn)));
}
template <class... A>
void Unsubscribe(framework::HookList<void(A...)>& hook, ItemData& item, const std::string& name) {
    hook.RemoveLast(&item, name);
}
// Removes one occurrence, as a list removal does.
template <class Sig>
void RemoveFrom(framework::HookList<Sig>& list, ItemData& item, const std::string& name) {
    list.RemoveFirst(&item, name);
}

// The same on engine events (Game, the state manager, stats), whose keys never double.
template <class... A>
void SubscribeEvent(engine::Event<A...>& event, ItemData& item, const std::string& name,
                    std::type_identity_t<std::function<void(ItemData&, A...)>> fn) {
    event.Remove(&item, name);
    event.Add(&item, name, Bind<A...>(item, std::move(fn)));
}

// Casts the hero's skill card `skillId`; false without the hero or the card.
bool TryUseSkill(uint32_t skillId);

// The extra weight that lifts kind's share of the consumable weights by p0 percent; none when there is
// nothing to lift (the item then keeps its saved amount and adds nothing).
std::optional<int32_t> WeightLift(int32_t kind, int32_t p0);

// The HUD's extra-life label counted again.
void RefreshLifeCount();
// The minimap redrawn (only while it shows).
void RefreshMap();

}  // namespace effects

// The effect families, each registering its handlers by name.
void RegisterActiveItemEffects(ItemData::Handlers& table);
void RegisterCardEffects(ItemData::Handlers& table);
void RegisterPassiveHeartEffects(ItemData::Handlers& table);
void RegisterPassiveStatEffects(ItemData::Handlers& table);
void RegisterPassiveDropEffects(ItemData::Handlers& table);
void RegisterTrinketEffects(ItemData::Handlers& table);
void RegisterWeaponAffixEffects(ItemData::Handlers& table);

}  // namespace Tamble
