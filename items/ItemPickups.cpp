/*
 * Gives each floor pickup its look and its effect when collected. LoadRes builds the visible part,
 * from a sprite or from a model loaded asynchronously, and OnPickUp decides whether the hero can
 * take the item. Most kinds then pass Collect a HUD flight function and a credit callback, so the
 * gain is applied by the callback and not in OnPickUp itself. Batteries and hearts are checked
 * first and put back when refused, while fragments skip the flight and are counted at once.
 * RegisterItemComponents ties the kind names to factories that add these components.
 */
#include "items/ItemPickups.h"

#include "app/AchievementData.h"
#include "app/Game.h"
#include "app/state/DungeonState.h"
#include "dungeon/Room.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/Template.h"
#include "engine/assets/Asset.h"
#include "engine/ui/Canvas.h"
#include <glm/gtc/quaternion.hpp>
#include "engine/physics/Collider.h"
#include "engine/render/Renderer.h"
#include "framework/assets/ABMgr.h"
#include "framework/avatar/AvatarResourceBase.h"
#include "hero/HeroData.h"
#include "hero/HeroServices.h"
#include "hero/HudLink.h"
#include "items/ItemData.h"
#include "items/ItemUi.h"
#include "monsters/HazardAvatars.h"
#include "table.pb.h"
#include "tables/ItemTableManager.h"
#include "tables/QNLocalize.h"

namespace Tamble {

namespace {

// The six Fly functions share one signature so that Collect can take any of them by pointer. Each
// looks up the HUD when it is called and hands it the callback; without a HUD it returns and does
// not call `done`.
void FlyCoin(engine::GameObject* go, std::function<void()> done) {
    if (IDungeonHud* hud = HudLink::hud()) hud->PickUpCoin(go, std::move(done));
}
void FlyCrystal(engine::GameObject* go, std::function<void()> done) {
    if (IDungeonHud* hud = HudLink::hud()) hud->PickCrystalGreen(go, std::move(done));
}
void FlyBomb(engine::GameObject* go, std::function<void()> done) {
    if (IDungeonHud* hud = HudLink::hud()) hud->PickBomb(go, std::move(done));
}
void FlyGold(engine::GameObject* go, std::function<void()> done) {
    if (IDungeonHud* hud = HudLink::hud()) hud->PickUpGold(go, std::move(done));
}
void FlyHeart(engine::GameObject* go, std::function<void()> done) {
    if (IDungeonHud* hud = HudLink::hud()) hud->PickUpHeart(go, std::move(done));
}
void FlyActive(engine::GameObject* go, std::function<void()> done) {
    if (IDungeonHud* hud = HudLink::hud()) hud->PickUpActiveItem(go, std::move(done));
}

constexpr int32_t GUIDER_ID_BOMB = 4;

}  // namespace

void ItemCoin::LoadRes() {
    TAMBLE_PATCH(void, "Tamble.ItemCoin.LoadRes", this);
    MakeSprite("UI/Item/jinbi");
}

void ItemCoin::OnPickUp() {
    TAMBLE_PATCH(void, "Tamble.ItemCoin.OnPickUp", this);
    // A second call while the item is already being collected must not credit it again; the other
    // pickups here that give something start with the same guard.
    if (collecting) return;
    // Read now and captured by value, so the credit does not depend on this component later.
    // Amount() is virtual: an ItemCoin captures 1 and an ItemCoin5 captures 5 through this same
    // method.
    const int32_t n = Amount();
    Collect(&FlyCoin, [n](HeroData& hero) { hero.ChangeCoin(ActionType::PickUpCoin, n); },
            DungeonState::pickUp_item_sound);
}

void ItemCoin5::LoadRes() {
    TAMBLE_PATCH(void, "Tamble.ItemCoin5.LoadRes", this);
    MakeSprite("UI/Item/jinbi_x5");
}

void ItemCrystalGreen::LoadRes() {
    TAMBLE_PATCH(void, "Tamble.ItemCrystalGreen.LoadRes", this);
    MakeSprite("UI/Item/fuwen");
}

void ItemCrystalGreen::OnPickUp() {
    TAMBLE_PATCH(void, "Tamble.ItemCrystalGreen.OnPickUp", this);
    if (collecting) return;
    Collect(&FlyCrystal, [](HeroData& hero) { hero.ChangeGreenCrystal(ActionType::PickUpGreenCrystal, 1); },
            DungeonState::pickUp_item_sound);
}

void ItemBomb::LoadRes() {
    TAMBLE_PATCH(void, "Tamble.ItemBomb.LoadRes", this);
    MakeSprite("UI/Item/bomb");
}

void ItemBomb::OnPickUp() {
    TAMBLE_PATCH(void, "Tamble.ItemBomb.OnPickUp", this);
    if (collecting) return;
    // The bomb button is switched on before the flight is requested, whereas the bomb itself is
    // only counted in the callback below.
    if (IDungeonHud* hud = HudLink::hud())
        if (engine::GameObject* but = hud->bombBut()) but->SetActive(true);
    Collect(&FlyBomb,
            [](HeroData& hero) {
                hero.ChangeBomb(ActionType::PickUpBomb, 1);
                // Comes after ChangeBomb, so the guide is asked for once the bomb has been
                // credited.
                if (IGuider* g = HudLink::guider()) g->TryShowGuider(GUIDER_ID_BOMB);
            },
            DungeonState::pickUp_item_sound);
}

void ItemGold::LoadRes() {
    TAMBLE_PATCH(void, "Tamble.ItemGold.LoadRes", this);
    // The load may finish after this item has been destroyed. The Ref then tests false in the
    // callback, where a captured raw `this` would dangle.
    engine::Ref<ItemGold> self(this);
    framework::ABMgr::LoadAssetAsync<engine::TemplateAsset>("other", "jingbi", [self](std::shared_ptr<engine::TemplateAsset> a) {
        if (!self || !self->flyRoot || !a) return;
        engine::GameObject* model = engine::Instantiate(engine::Template(a->json()), self->flyRoot->transform());
        if (!model) return;
        model->transform()->SetLocalPosition(glm::vec3(0.f, -0.35f, 0.f));
        model->transform()->SetLocalRotation(glm::angleAxis(glm::radians(30.f), glm::vec3(0.f, 1.f, 0.f)));
        // The coin model is sized for the HUD's canvas (30 units across); on the floor it is half a unit.
        model->transform()->SetLocalScale(model->transform()->localScale() / 60.f);
    });
}

void ItemGold::OnPickUp() {
    TAMBLE_PATCH(void, "Tamble.ItemGold.OnPickUp", this);
    if (collecting) return;
    Collect(&FlyGold,
            [](HeroData&) {
                // Gold belongs to the run and not to the hero record, so the hero argument is
                // ignored and the current game is looked up when the credit happens.
                if (const auto& game = Game::current()) game->set_gold(game->gold() + 1);
            },
            DungeonState::pickUp_gold_sound);
}

void ItemBattery::LoadRes() {
    TAMBLE_PATCH(void, "Tamble.ItemBattery.LoadRes", this);
    MakeSprite({});
}

void ItemBattery::OnPickUp() {
    TAMBLE_PATCH(void, "Tamble.ItemBattery.OnPickUp", this);
    if (collecting) return;
    HeroData* hero = Game::curHeroData();
    // No hero counts as a refusal. The answer is taken before the base pickup runs, and the base
    // runs in both cases, so a refused battery goes through PutBack to undo it.
    const bool can = hero && hero->CanRechargeActiveItem(true);
    ItemBase::OnPickUp();
    if (!can) {
        PutBack();
        return;
    }
    Collect(&FlyActive,
            [](HeroData& h) {
                h.RechargeActiveItem(true, ActionType::None);
                if (IDungeonHud* hud = HudLink::hud()) hud->PlayActiveItemRechargeFX();
            },
            {});
}

void ItemRedHeart::LoadRes() {
    TAMBLE_PATCH(void, "Tamble.ItemRedHeart.LoadRes", this);
    MakeSprite({});
}

void ItemRedHeart::OnPickUp() {
    TAMBLE_PATCH(void, "Tamble.ItemRedHeart.OnPickUp", this);
    if (collecting) return;
    HeroData* hero = Game::curHeroData();
    // One missing point is enough, even for a whole heart: at 5 of 6 the test passes with an
    // amount of 2. At 6 of 6 the heart is put back.
    const bool can = hero && hero->hp() && hero->hp()->Current() < hero->hp()->Max();
    ItemBase::OnPickUp();
    // Begun before the refusal is handled, so a heart that is put back sounds too. Collect is
    // therefore given no sound of its own further down.
    framework::AvatarResourceBase::SoundEffectBegin(DungeonState::pickUp_item_sound);
    if (!can) {
        PutBack();
        return;
    }
    // Amounts are in half hearts: 1 for the half type, otherwise 2. An item without a table row
    // counts as a whole heart.
    const int32_t amount = iTbl && iTbl->item_type() == Table::ITEM_TYPE_RED_HEART_HALF ? 1 : 2;
    Collect(&FlyHeart, [amount](HeroData& h) { h.PickUpReadHeart(amount); }, {});
}

void ItemGrayHeart::LoadRes() {
    TAMBLE_PATCH(void, "Tamble.ItemGrayHeart.LoadRes", this);
    MakeSprite({});
}

void ItemGrayHeart::OnPickUp() {
    TAMBLE_PATCH(void, "Tamble.ItemGrayHeart.OnPickUp", this);
    if (collecting) return;
    HeroData* hero = Game::curHeroData();
    // Armour shares one limit with the maximum health, not the current health: a hero at 1 of 6
    // with 2 armour is tested as 2 + 6 = 8 against MAX_HEART. The comparison is strict, so a
    // single free point admits a whole heart.
    const bool can = hero && hero->hp() && hero->armour() &&
                     hero->armour()->Current() + hero->hp()->Max() < HeroData::MAX_HEART;
    ItemBase::OnPickUp();
    framework::AvatarResourceBase::SoundEffectBegin(DungeonState::pickUp_item_sound);
    if (!can) {
        PutBack();
        // Unlike the red heart, a refused gray heart also tells the player why.
        HeroServices::ShowTip(QNLocalizeEx::Localize(std::string("血量已达最大值，无法拾取[JX]")), 1.5f);
        return;
    }
    const int32_t amount = iTbl && iTbl->item_type() == Table::ITEM_TYPE_GRAY_HEART_HALF ? 1 : 2;
    Collect(&FlyHeart, [amount](HeroData& h) { h.AddArmour(amount); }, {});
}

void ItemSlice::LoadRes() {
    TAMBLE_PATCH(void, "Tamble.ItemSlice.LoadRes", this);
    engine::GameObject* card = engine::GameObject::Create("Slice");
    // Falls back to the item's own transform when there is no flyRoot, so the card is always
    // attached to the item.
    card->transform()->SetParent(flyRoot ? flyRoot->transform() : transform(), false);
    auto* back = card->AddComponent<engine::SpriteRenderer>();
    if (auto s = engine::UISystem::Instance().LoadPackagedSprite("UI/Item/suipiandi")) back->sprite = s;
    engine::GameObject* pic = engine::GameObject::Create("Sprite");
    pic->transform()->SetParent(card->transform(), false);
    // Moves the picture off the backing's plane so that the two sprites do not share a depth; the
    // 0.8 scale below leaves a rim of the backing visible around a picture of equal size.
    pic->transform()->SetLocalPosition(glm::vec3(0.f, 0.f, -0.1f));
    pic->transform()->SetLocalScale(glm::vec3(0.8f));
    auto* sr = pic->AddComponent<engine::SpriteRenderer>();
    ItemUi::Get().LoadItemSprite(sr, iTbl);
}

void ItemSlice::OnPickUp() {
    TAMBLE_PATCH(void, "Tamble.ItemSlice.OnPickUp", this);
    if (collecting) return;
    // Set by hand because a fragment does not go through Collect.
    collecting = true;
    ItemBase::OnPickUp();
    const auto& game = Game::current();
    if (game && iTbl) {
        // Added before the list is searched, so the count compared below is read after this
        // fragment has been handed over.
        game->AddItemSlice(iTbl);
        const ItemSliceData* entry = nullptr;
        if (game->achievementData)
            for (const auto& s : game->achievementData->itemSliceDataList)
                if (s && s->id == iTbl->id()) entry = s.get();
        // Equality, not "at least", makes the item drop once: with 10 fragments needed, a count of
        // 9 drops nothing, 10 drops the item and 11 drops nothing again.
        if (entry && entry->count == static_cast<int32_t>(iTbl->unlock_slice_count())) {
            Room::DropItem(ItemTableManager::GetSliceItemId(entry->id), transform()->position(), false, std::nullopt,
                           false);
            const std::string name = QNLocalizeEx::Localize(iTbl->name());
            std::string text = QNLocalizeEx::Localize(std::string("解锁道具 <color=#2FFFFBFF>{0}</color>"));
            // Only the first "{0}" is replaced, 3 being its length; a translation without the
            // placeholder is shown unchanged.
            if (const auto at = text.find("{0}"); at != std::string::npos) text.replace(at, 3, name);
            HeroServices::ShowTip(text, 1.5f);
        }
    }
    // A local copy keeps the record alive and spares reading the member once the object has been
    // given to Destroy.
    const std::shared_ptr<ItemData> record = data;
    engine::Destroy(gameObject());
    Room::RemoveItem(record);
    framework::AvatarResourceBase::SoundEffectBegin(DungeonState::pickUp_gold_sound);
}

void ItemHotWax::LoadRes() {
    TAMBLE_PATCH(void, "Tamble.ItemHotWax.LoadRes", this);
    engine::Ref<ItemHotWax> self(this);
    framework::ABMgr::LoadAssetAsync<engine::TemplateAsset>(
        "scene_item", "HotWaxGo", [self](std::shared_ptr<engine::TemplateAsset> a) {
            if (!self || !a) return;
            // The puddle hangs on the item's own transform and not on flyRoot, in keeping with its
            // dropNeedFly() being false.
            engine::GameObject* model = engine::Instantiate(engine::Template(a->json()), self->transform());
            if (!model) return;
            model->transform()->SetLocalPosition(glm::vec3(0.f));
            // The puddle hurts through its "HitBox" child, which becomes the hot-wax hazard.
            if (engine::Transform* hb = model->transform()->Find("HitBox")) {
                self->hitBox = hb->gameObject();
                // Added only if the template does not already carry one, so the puddle never gets
                // a second hazard from here.
                if (!hb->gameObject()->GetComponent<HotWaxAvatar>()) hb->gameObject()->AddComponent<HotWaxAvatar>();
            }
            // The puddle's own trigger takes the model's sphere.
            if (auto* modelSphere = model->GetComponentInChildren<engine::SphereCollider>(true)) {
                // Centre and radius are copied as plain numbers, with no conversion between the
                // two transforms, so a scaled or offset child in the model would not be accounted
                // for. The model's sphere is destroyed afterwards even when the item has no sphere
                // to receive them.
                if (auto* own = self->GetComponent<engine::SphereCollider>()) {
                    own->center = modelSphere->center;
                    own->radius = modelSphere->radius;
                }
                engine::Destroy(modelSphere);
            }
        });
}

// A new pickup class in this group needs its own entry here. One entry serves both sizes of a
// heart colour, since OnPickUp reads the size from the table row, while the five-coin stack is a
// class of its own.
void RegisterItemComponents() {
    ItemBase::RegisterKind("Item", [](engine::GameObject* go) { return go->AddComponent<Item>(); });
    ItemBase::RegisterKind("ItemCoin", [](engine::GameObject* go) { return go->AddComponent<ItemCoin>(); });
    ItemBase::RegisterKind("ItemCoin5", [](engine::GameObject* go) { return go->AddComponent<ItemCoin5>(); });
    ItemBase::RegisterKind("ItemCrystalGreen",
                           [](engine::GameObject* go) { return go->AddComponent<ItemCrystalGreen>(); });
    ItemBase::RegisterKind("ItemBomb", [](engine::GameObject* go) { return go->AddComponent<ItemBomb>(); });
    ItemBase::RegisterKind("ItemGold", [](engine::GameObject* go) { return go->AddComponent<ItemGold>(); });
    ItemBase::RegisterKind("ItemBattery", [](engine::GameObject* go) { return go->AddComponent<ItemBattery>(); });
    ItemBase::RegisterKind("ItemRedHeart", [](engine::GameObject* go) { return go->AddComponent<ItemRedHeart>(); });
    ItemBase::RegisterKind("ItemGrayHeart", [](engine::GameObject* go) { return go->AddComponent<ItemGrayHeart>(); });
    ItemBase::RegisterKind("ItemSlice", [](engine::GameObject* go) { return go->AddComponent<ItemSlice>(); });
    ItemBase::RegisterKind("ItemHotWax",
                           [](engine::GameObject* go) { return go->AddComponent<ItemHotWax>(); });
}

}  // namespace Tamble
