/*
 * Runs a chest from loading its model to paying out. The triggers make a chest the touched item;
 * picking it up starts a coroutine that places the hero, waits briefly and calls the virtual
 * pay-out. Locked chests first ask for a key and charge it, then join the same path. A pay-out
 * begins with BasePayOut, which marks the chest opened and takes its record out of the room, and
 * the drops follow. Normal and bronze chests make up to five rolls against one bonus carried
 * between chests; silver and gold drop the design row's list or draw from a pool.
 */
#include "items/ItemChest.h"

#include "app/Game.h"
#include "app/state/DungeonState.h"
#include "dungeon/DungeonDialogs.h"
#include "dungeon/Room.h"
#include "engine/assets/Asset.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/ResetRegistry.h"
#include "engine/core/Template.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/render/Renderer.h"
#include "engine/script/PatchSlot.h"
#include "engine/tween/Shortcuts.h"
#include "engine/ui/Canvas.h"
#include "framework/assets/ABMgr.h"
#include "framework/avatar/AvatarResourceBase.h"
#include "framework/avatar/PlayerStateManager.h"
#include "framework/gameplay/random/ItemEntityRandom.h"
#include "framework/gameplay/random/RoomRandom.h"
#include "hero/Hero.h"
#include "hero/HeroServices.h"
#include "hero/HudLink.h"
#include "items/ItemData.h"
#include "items/ItemMachine.h"
#include "items/ItemPoolManager.h"
#include "items/ItemSell.h"
#include "items/ItemUi.h"
#include "monsters/PlayDataStatistics.h"
#include "table.pb.h"
#include "tables/QNLocalize.h"

namespace Tamble {

// The carried bonus lives for the process in the game; tests start it afresh.
// Tests start the carried bonus afresh.
TAMBLE_REGISTER_RESET("items.chests", [] { ItemChest::addtionWeight = 0; });

namespace {

// Seconds from the start of the hero's opening animation to the pay-out. The coroutine waits this
// fixed time and does not ask whether the animation has ended.
constexpr float kOpenWait = 0.18f;

// Null when there is no game, so callers test the result before using it.
Room* CurRoom() {
    const auto& game = Game::current();
    return game ? game->curRoom() : nullptr;
}

// Searches depth first: a child is compared before its own children, and the first match wins. The
// root itself is never compared. Null means that no descendant has the name.
engine::GameObject* FindDeep(engine::GameObject* root, const std::string& name) {
    for (engine::Transform* t : root->transform()->children()) {
        if (t->gameObject()->name == name) return t->gameObject();
        if (engine::GameObject* found = FindDeep(t->gameObject(), name)) return found;
    }
    return nullptr;
}

// Wraps a stream as the draw function the pools take. The stream is held by plain pointer and must
// outlive the function; without a stream each draw gives `min`.
ItemPoolManager::DrawFn DrawOn(framework::TamblRandom* stream) {
    return [stream](int32_t min, int32_t max) { return stream ? stream->Next(min, max) : min; };
}

}  // namespace

// Decided by the tag alone, so whatever carries it can touch a chest. A null collider is no
// friend.
bool ItemChest::IsFriend(engine::Collider* other) {
    TAMBLE_PATCH(bool, "Tamble.ItemChest.IsFriend", other);
    return other && other->gameObject()->tag == "TagFriend";
}

// A roll equal to the percentage passes. Example with chest index 0 and no bonus: 70 against 60
// fails and raises the bonus to 4; a later 64 against 60 is rescued, since 64 - 4 = 60, and the
// bonus returns to 0. A roll that passes unaided leaves the bonus as it is, so it waits for a
// later roll, perhaps in another chest.
bool ItemChest::RollSucceeds(int32_t r, int32_t percent, int32_t chestIndex) {
    TAMBLE_PATCH(bool, "Tamble.ItemChest.RollSucceeds", r, percent, chestIndex);
    if (r <= percent) return true;
    if (r - addtionWeight <= percent) {
        addtionWeight = 0;
        return true;
    }
    addtionWeight += chestIndex * 2 + 4;
    return false;
}

void ItemChest::LoadRes() {
    TAMBLE_PATCH(void, "Tamble.ItemChest.LoadRes", this);
    // The load may finish after the chest is gone, so the callback holds a Ref and tests it
    // instead of using `this`.
    engine::Ref<ItemChest> self(this);
    framework::ABMgr::LoadAssetAsync<engine::TemplateAsset>(
        kBundle, chestName(), [self](std::shared_ptr<engine::TemplateAsset> asset) {
            if (!self || !asset) return;
            engine::GameObject* model =
                engine::Instantiate(engine::Template(asset->json()), self->transform());
            if (!model) return;
            model->transform()->SetLocalPosition(glm::vec3(0.0f));
            // The model's sphere becomes the chest's own trigger.
            if (auto* sphere = model->GetComponentInChildren<engine::SphereCollider>(true)) {
                // Centre and radius are copied as plain numbers, without converting between the
                // two objects' spaces, so the model's sphere has to be authored in the chest's own
                // scale and origin.
                if (auto* own = self->GetComponent<engine::SphereCollider>()) {
                    own->center = sphere->center;
                    own->radius = sphere->radius;
                }
                engine::DestroyImmediate(sphere);
            }
            // Set last, once the model stands. OnPickUp and TryToUnlock refuse until then, so a
            // chest whose asset never arrives neither opens nor takes a key.
            self->loaded = true;
        });
}

// Entering claims the touched place even if another pickup holds it, so the pickup entered last is
// the one the key takes.
void ItemChest::OnTriggerEnter(engine::Collider* other) {
    TAMBLE_PATCH(void, "Tamble.ItemChest.OnTriggerEnter", this, other);
    if (opened || !data || !IsFriend(other)) return;
    SetTouchedItem();
}

void ItemChest::OnTriggerStay(engine::Collider* other) {
    TAMBLE_PATCH(void, "Tamble.ItemChest.OnTriggerStay", this, other);
    if (opened || !data || !IsFriend(other)) return;
    // Claims the place only when it is free. This lets the chest become touchable again when the
    // hero still stands in it after another pickup has given up the place.
    if (!itemTouched) SetTouchedItem();
}

void ItemChest::OnTriggerExit(engine::Collider* other) {
    TAMBLE_PATCH(void, "Tamble.ItemChest.OnTriggerExit", this, other);
    // An opened chest has already given up its touch in BasePayOut, so leaving it does nothing
    // more.
    if (opened || !data || !IsFriend(other)) return;
    ClearTouchedItem();
    // Walking away cancels an open key question.
    DungeonDialogs::Get().HideConfirm();
}

// Played before the key question, not during the opening; it is skipped when there is no hero or
// no state manager.
void ItemChest::PlayHeroAni_BeforeUnlock() {
    TAMBLE_PATCH(void, "Tamble.ItemChest.PlayHeroAni_BeforeUnlock", this);
    if (Hero* hero = Hero::instance.get())
        if (auto* psm = hero->Psm()) psm->PerformAni("jianqi");
}

void ItemChest::OnPickUp() {
    TAMBLE_PATCH(void, "Tamble.ItemChest.OnPickUp", this);
    // A second key press during the scene would pay out twice.
    if (opened || !loaded || collecting) return;
    // Nothing in the chest code clears this flag again: once the opening starts, it runs to the
    // pay-out.
    collecting = true;
    StartCoroutine(PerformPickUpAni());
}

engine::Routine ItemChest::PerformPickUpAni() {
    TAMBLE_PATCH_CO("Tamble.ItemChest.PerformPickUpAni", this);
    // The room is held until the pay-out: leaving now would lose the opening.
    Room* room = CurRoom();
    if (room) room->SetBusy(this, true);
    if (Hero* hero = Hero::instance.get()) {
        const glm::vec3 c = transform()->position();
        const glm::vec3 h = hero->transform()->position();
        const float side = itemRadius() + 0.2f;
        // The hero is put on the side he came from, just outside the chest's radius. With the
        // radius 1.0 the distance is 1.2: a chest at x = 5 moves a hero from x = 3 to 3.8, facing
        // right, and one from x = 7 to 6.2, facing left. Equal x counts as the left side.
        const bool fromLeft = c.x >= h.x;
        hero->transform()->SetPosition(glm::vec3(fromLeft ? c.x - side : c.x + side, 0.0f, c.z - 0.3f));
        hero->SetLookAt(fromLeft ? 1.0f : -1.0f);
        if (auto* psm = hero->Psm()) psm->PerformAni("kaixiangzi");
    }
    engine::WaitForSeconds wait{kOpenWait};
    co_await wait;
    framework::AvatarResourceBase::SoundEffectBegin(DungeonState::pickUp_chest_sound);
    // Virtual, so each chest kind pays out its own way while the scene before it stays shared.
    OnSuccessPickUp();
    // The current room may have changed during the wait. The old pointer is only compared here,
    // and it is used again only if it is still the current room.
    if (room && room == CurRoom()) room->SetBusy(this, false);
}

// Shared first step of the pay-outs. The closed and open looks are two named objects inside the
// loaded model; if one is not found, that switch is left out and the rest still runs.
void ItemChest::BasePayOut() {
    TAMBLE_PATCH(void, "Tamble.ItemChest.BasePayOut", this);
    if (engine::GameObject* closed = FindDeep(gameObject(), "boss_chest_1")) closed->SetActive(false);
    if (engine::GameObject* open = FindDeep(gameObject(), "boss_chest_2")) open->SetActive(true);
    engine::DOPunchRotation(transform(), glm::vec3(0.0f, 0.0f, 15.0f), 0.7f, 15, 1.0f);
    // From here on the triggers and OnPickUp ignore this chest, although its object stays in the
    // room.
    opened = true;
    if (const auto& game = Game::current(); game && game->playDataStatistics)
        game->playDataStatistics->openChestCnt += 1;
    ClearTouchedItem();
    // The record leaves the room before the subclass drops anything, while `data` still points to
    // it, because the rolls and drops that follow need its id and stream.
    Room::RemoveItem(data);
}

void ItemChest::OnSuccessPickUp() {
    TAMBLE_PATCH(void, "Tamble.ItemChest.OnSuccessPickUp", this);
    BasePayOut();
}

int32_t ItemChest::DrawRoll() {
    TAMBLE_PATCH(int32_t, "Tamble.ItemChest.DrawRoll", this);
    // The stream the room holds for this record, 0 to 100 inclusive.
    std::shared_ptr<framework::ItemEntityRandom> own;
    // The room's registered stream is preferred; the record's own stream is the fallback when the
    // room has none for this id.
    if (framework::RoomRandom::current && data)
        own = framework::RoomRandom::current->GetItemRandom(data->UniquteId);
    framework::TamblRandom* stream = own ? own.get() : (data ? data->ItemRandom() : nullptr);
    // Only a chest without a record has no stream. Its roll is then 0, which passes each
    // percentage in the table.
    return stream ? stream->Next(0, 100) : 0;
}

// Picks its stream by the same rule as DrawRoll, so rolls and drops take turns on one sequence.
// Changing the choice in one place only would split that sequence.
void ItemChest::DropOne() {
    TAMBLE_PATCH(void, "Tamble.ItemChest.DropOne", this);
    std::shared_ptr<framework::ItemEntityRandom> own;
    if (framework::RoomRandom::current && data)
        own = framework::RoomRandom::current->GetItemRandom(data->UniquteId);
    framework::TamblRandom* stream = own ? own.get() : (data ? data->ItemRandom() : nullptr);
    ItemPoolManager::DropConsumable_NormalChest(transform()->position(), DrawOn(stream));
}

void ItemChest::productConsumable(const std::function<void()>& /*action*/) {
    TAMBLE_PATCH(void, "Tamble.ItemChest.productConsumable", this);
    // Used as a row of lPercent, so index() must stay within 0 to 3.
    const int32_t k = index();
    // Roll, then the drop's own draws, roll after roll, on one stream: the order a seed replays.
    for (int32_t i = 0; i < 5; ++i) {
        // The first failed roll ends the series. Row 0 starts with 100, so a normal chest drops at
        // least one consumable; the second drop needs a roll of 60 or less, or the bonus.
        if (!RollSucceeds(DrawRoll(), lPercent[k][i], k)) return;
        DropOne();
    }
}

// ---- normal ----

void ItemChestNormal::LoadRes() {
    TAMBLE_PATCH(void, "Tamble.ItemChestNormal.LoadRes", this);
    ItemChest::LoadRes();
    HeroData* hero = Game::curHeroData();
    // The glow is made only for a hero who holds an active item when the chest loads; picking one
    // up later does not bring it.
    if (!hero || !hero->activeItem()) return;
    engine::Ref<ItemChestNormal> self(this);
    framework::ABMgr::LoadAssetAsync<engine::TemplateAsset>(
        "fx", "FX_Point_Glow", [self](std::shared_ptr<engine::TemplateAsset> asset) {
            if (!self || !asset) return;
            engine::GameObject* fx = engine::Instantiate(engine::Template(asset->json()), nullptr);
            if (!fx) return;
            // The effect has no parent, so it is placed in world space at the chest. The HUD takes
            // it from there, and without a HUD it is destroyed so that it does not stay in the
            // scene.
            fx->transform()->SetPosition(self->transform()->position());
            if (IDungeonHud* hud = HudLink::hud())
                hud->ActiveItemRecharge(fx);
            else
                engine::Destroy(fx);
        });
}

void ItemChestNormal::OnSuccessPickUp() {
    TAMBLE_PATCH(void, "Tamble.ItemChestNormal.OnSuccessPickUp", this);
    BasePayOut();
    productConsumable(nullptr);
    // Saved after the record is removed and the drops are made, so both are settled by then.
    Game::Save(kSaveTag, true);
}

// ---- locked ----

bool ItemLockedChest::AsksKey() const {
    TAMBLE_PATCH(bool, "Tamble.ItemLockedChest.AsksKey", this);
    // Key type 0 means that no key is needed and the chest opens at once.
    return data && data->chestKeyType != 0;
}

void ItemLockedChest::LoadRes() {
    TAMBLE_PATCH(void, "Tamble.ItemLockedChest.LoadRes", this);
    ItemChest::LoadRes();
    // The key picture is made at once and does not wait for the model. A record with no key type,
    // or with one not listed below, gets a renderer without a picture.
    engine::GameObject* key = engine::GameObject::Create("Key");
    key->transform()->SetParent(transform(), false);
    key->transform()->SetLocalScale(glm::vec3(1.0f));
    key->transform()->SetLocalPosition(glm::vec3(-0.2f, 0.6f, -0.45f));
    auto* sr = key->AddComponent<engine::SpriteRenderer>();
    switch (data ? data->chestKeyType : 0) {
        case Table::ITEM_TYPE_RED_HEART:
        case Table::ITEM_TYPE_GRAY_HEART:
            ItemUi::Get().LoadSprite(sr, "icon/other", "xinsuo");
            break;
        case Table::ITEM_TYPE_GREEN_CRYSTAL:
            sr->sprite = engine::UISystem::Instance().LoadPackagedSprite("UI/Item/fuwen");
            break;
        case Table::ITEM_TYPE_COIN:
            sr->sprite = engine::UISystem::Instance().LoadPackagedSprite("UI/Item/jinbi");
            break;
        default:
            break;
    }
}

bool ItemLockedChest::TryToUnlock() {
    TAMBLE_PATCH(bool, "Tamble.ItemLockedChest.TryToUnlock", this);
    // Tested again although OnPickUp has looked already: the player answers the question later,
    // and OnPickUp does not test `loaded`.
    if (opened || !loaded || !data) return false;
    HeroData* hero = Game::curHeroData();
    if (!hero) return false;
    bool paid = false;
    switch (data->chestKeyType) {
        case Table::ITEM_TYPE_RED_HEART:
        case Table::ITEM_TYPE_GRAY_HEART: {
            // Health and armour are added up in half hearts. Three are needed so that paying two
            // leaves one: health 2 with armour 1 may pay, health 2 alone gets the tip and pays
            // nothing.
            const int32_t hearts =
                (hero->hp() ? hero->hp()->Current() : 0) + (hero->armour() ? hero->armour()->Current() : 0);
            if (hearts < 3) {
                HeroServices::ShowTip(QNLocalizeEx::Localize(std::string("没有足够的[JX]或[HX]")), 1.5f);
                return false;
            }
            // Two half hearts, armour first, through the record's rule (which spares the first
            // chapter's last hearts): the key counts as paid whatever it answers.
            hero->SubtractAramourOrHP(2);
            paid = true;
            break;
        }
        case Table::ITEM_TYPE_GREEN_CRYSTAL:
            paid = hero->ChangeGreenCrystal(actionType(), -1);
            // Counted only for a key actually paid: a refusal opened nothing.
            if (paid) HeroServices::Achievement(Table::OPEN_CHEST_BOX, 1);
            break;
        case Table::ITEM_TYPE_COIN:
            paid = hero->ChangeCoin(actionType(), -1);
            break;
        default:
            // Nothing was paid, so the record is not marked and nothing is saved.
            return true;  // no key
    }
    if (!paid) return false;
    // The paid key is kept with the record at once, so a visit cut short never asks for it again.
    data->everPickedUp = true;
    Game::Save("ItemChest.TryToUnlock", false);
    return true;
}

void ItemLockedChest::OnPickUp() {
    TAMBLE_PATCH(void, "Tamble.ItemLockedChest.OnPickUp", this);
    if (opened || collecting || !data) return;
    // A key paid earlier, or none needed, goes straight to the opening scene.
    if (data->everPickedUp || !AsksKey()) {
        ItemChest::OnPickUp();
        return;
    }
    PlayHeroAni_BeforeUnlock();
    std::string text = QNLocalizeEx::Localize(std::string("开启宝箱需要消耗1个{0}，是否开启"));
    const std::string icon =
        ItemUi::Get().ItemIconText(data->chestKeyType, 50);
    // Only the first placeholder is replaced; a translation without one is shown unchanged.
    if (size_t at = text.find("{0}"); at != std::string::npos) text.replace(at, 3, icon);
    engine::Ref<ItemLockedChest> self(this);
    DungeonDialogs::Get().Confirm(text, [self] {
        // The call names ItemChest on purpose. A virtual call would return to this override, and a
        // bronze chest without a key type would ask the same question again.
        if (self && self->TryToUnlock()) self->ItemChest::OnPickUp();
    });
}

// ---- bronze ----

int32_t ItemChestBronze::DrawRoll() {
    TAMBLE_PATCH(int32_t, "Tamble.ItemChestBronze.DrawRoll", this);
    // The engine's unseeded random, 0 to 99: the bronze pay-out is no part of the replay.
    return engine::Random::Range(0, 100);
}

void ItemChestBronze::DropOne() {
    TAMBLE_PATCH(void, "Tamble.ItemChestBronze.DropOne", this);
    // Unlike the rolls, the choice of what drops is drawn from the record's stream.
    framework::TamblRandom* stream = data ? data->ItemRandom() : nullptr;
    ItemPoolManager::DropConsumable_BronzeChest(transform()->position(), DrawOn(stream));
}

void ItemChestBronze::productConsumable(const std::function<void()>& action) {
    TAMBLE_PATCH(void, "Tamble.ItemChestBronze.productConsumable", this, action);
    const int32_t k = index();
    for (int32_t i = 0; i < 5; ++i) {
        // Bronze percentages begin 100, 100, 30, so two drops are certain. A failed third roll
        // adds 1 x 2 + 4 = 6 to the shared bonus, and a later 36 against 30 would then pass.
        if (!RollSucceeds(DrawRoll(), lPercent[k][i], k)) return;
        if (action) action();
        DropOne();
    }
}

void ItemChestBronze::OnSuccessPickUp() {
    TAMBLE_PATCH(void, "Tamble.ItemChestBronze.OnSuccessPickUp", this);
    BasePayOut();
    productConsumable(nullptr);
    // Reported after the drops are made, so whatever reacts to the action finds the chest already
    // paid out.
    if (HeroData* hero = Game::curHeroData()) hero->Action(ActionType::UnlockBronzeChest);
    Game::Save(kSaveTag, true);
}

// ---- silver and gold ----

namespace {

// Chapter index 0 with a design row that lists items drops those; otherwise the chest's pool.
void DropChestItem(ItemChest& chest, bool gold) {
    const glm::vec3 at = chest.transform()->position();
    const auto& game = Game::current();
    Room* room = CurRoom();
    const Table::SCENE* row = room ? room->sTbl() : nullptr;
    if (game && game->curChapterIndex == 0 && row && row->item_list_noraml_size() > 0) {
        // Each id in the list is dropped, not one chosen from it, and an id listed twice drops
        // twice. `room` cannot be null here because `row` came from it.
        for (const uint32_t id : row->item_list_noraml()) room->DropItem(id, at, false);
        return;
    }
    if (gold)
        ItemPoolManager::DropItem_ChestGold(at);
    else
        ItemPoolManager::DropEquip_ChestSilver(at);
}

}  // namespace

void ItemChestSilver::OnSuccessPickUp() {
    TAMBLE_PATCH(void, "Tamble.ItemChestSilver.OnSuccessPickUp", this);
    // Silver and gold pay-outs make no percentage rolls and leave the carried bonus alone.
    BasePayOut();
    DropChestItem(*this, false);
    if (HeroData* hero = Game::curHeroData()) hero->Action(ActionType::UnlockSilverChest);
    Game::Save(kSaveTag, true);
}

void ItemChestGold::OnSuccessPickUp() {
    TAMBLE_PATCH(void, "Tamble.ItemChestGold.OnSuccessPickUp", this);
    BasePayOut();
    DropChestItem(*this, true);
    if (HeroData* hero = Game::curHeroData()) hero->Action(ActionType::UnlockGoldChest);
    Game::Save(kSaveTag, true);
}

}  // namespace Tamble

namespace Tamble {

// Must run before a room builds these kinds by name, since AddKind gives null for a name that is
// not registered. A new chest or machine needs its own entry here.
void RegisterChestComponents() {
    TAMBLE_PATCH(void, "Tamble.RegisterChestComponents");
    ItemBase::RegisterKind("ItemChestNormal",
                           [](engine::GameObject* go) { return go->AddComponent<ItemChestNormal>(); });
    ItemBase::RegisterKind("ItemChestBronze",
                           [](engine::GameObject* go) { return go->AddComponent<ItemChestBronze>(); });
    ItemBase::RegisterKind("ItemChestSilver",
                           [](engine::GameObject* go) { return go->AddComponent<ItemChestSilver>(); });
    ItemBase::RegisterKind("ItemChestGold",
                           [](engine::GameObject* go) { return go->AddComponent<ItemChestGold>(); });
    ItemBase::RegisterKind("ItemMachineCoin",
                           [](engine::GameObject* go) { return go->AddComponent<ItemMachineCoin>(); });
    ItemBase::RegisterKind("ItemMachineHeart",
                           [](engine::GameObject* go) { return go->AddComponent<ItemMachineHeart>(); });
    ItemBase::RegisterKind("ItemMachineGreenCrystal", [](engine::GameObject* go) {
        return go->AddComponent<ItemMachineGreenCrystal>();
    });
    ItemBase::RegisterKind("ItemMachineBomb",
                           [](engine::GameObject* go) { return go->AddComponent<ItemMachineBomb>(); });
    // The shop goods are registered along with the chests, so callers need no separate step for
    // them.
    RegisterShopGoodsComponents();
}

}  // namespace Tamble
