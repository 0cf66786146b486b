/*
 * Binds an item record to a pickup object in the scene, finds it a free spot, throws its visible
 * part there and hands the record to the hero. Trigger events lead to SetTouchedItem, which either
 * collects on contact or stores the pickup in the shared itemTouched for PickUpTouchedItem to use
 * later. Collection hands the visual to the HUD with a completion from CreditOnce, then destroys
 * the object and takes the record out of the room. Init must run before pickups react, because the
 * trigger handlers ignore events while flyRoot is null.
 */
#include "items/ItemBase.h"

#include <map>
#include <vector>

#include "app/Game.h"
#include "app/state/DungeonState.h"
#include "dungeon/Gate.h"
#include "dungeon/Room.h"
#include "dungeon/SceneEntityManager.h"
#include "dungeon/SceneManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/ResetRegistry.h"
#include "engine/core/Transform.h"
#include "engine/nav/NavMesh.h"
#include "engine/physics/Collider.h"
#include "engine/render/Renderer.h"
#include "engine/tween/Shortcuts.h"
#include "engine/ui/Canvas.h"
#include "framework/avatar/AvatarResourceBase.h"
#include "framework/avatar/Ballistic.h"
#include "framework/avatar/PlayerStateManager.h"
#include "framework/avatar/Shadow.h"
#include "framework/geometry/Direction.h"
#include "framework/scene/Level.h"
#include "hero/Hero.h"
#include "hero/HeroData.h"
#include "hero/HudLink.h"
#include "items/ItemData.h"
#include "items/ItemPoolManager.h"
#include "items/ItemUi.h"
#include "table.pb.h"

namespace Tamble {

namespace {

// The map is a function-local static, built on first use, so a kind can register during static
// initialisation of another source file whatever the order.
std::map<std::string, ItemBase::Factory>& Kinds() {
    static std::map<std::string, ItemBase::Factory> kinds;
    return kinds;
}

// itemTouched is static and would otherwise carry over a reset, so it is cleared through the
// registry.
TAMBLE_REGISTER_RESET("items.pickups", [] { ItemBase::itemTouched = nullptr; });

constexpr int32_t GUIDER_ID_PICK_UP = 8;
constexpr int32_t GUIDER_ID_OPEN_CHEST = 9;

// The range test relies on the chest types having consecutive enum values, with normal first and
// gold last. A null row is tested as type 0.
bool IsChest(const Table::ITEM* row) {
    const int32_t t = row ? row->item_type() : 0;
    return t >= Table::ITEM_TYPE_CHEST_NORMAL && t <= Table::ITEM_TYPE_CHEST_GOLD;
}

// A disabled collider does not count as overlapping here. FindDropPos therefore tests other
// pickups separately, since theirs are disabled during the throw.
bool Overlaps(const engine::Bounds& b, engine::GameObject* go) {
    if (!go) return false;
    auto* c = go->GetComponent<engine::Collider>();
    return c && c->enabled() && b.Intersects(c->bounds());
}

}  // namespace

// Registering a name again replaces its earlier factory.
void ItemBase::RegisterKind(const std::string& name, Factory make) {
    TAMBLE_PATCH(void, "Tamble.ItemBase.RegisterKind", name, make);
    Kinds()[name] = std::move(make);
}

ItemBase* ItemBase::AddKind(engine::GameObject* go, const std::string& name) {
    TAMBLE_PATCH(ItemBase*, "Tamble.ItemBase.AddKind", go, name);
    auto it = Kinds().find(name);
    if (!go || it == Kinds().end()) return nullptr;
    return it->second(go);
}

// Matches by record address, not by table id, so two items of the same row are told apart. The
// cost is a linear walk over the pickups under the scene root.
ItemBase* ItemBase::Of(const ItemData* record) {
    TAMBLE_PATCH(ItemBase*, "Tamble.ItemBase.Of", record);
    SceneEntityManager* root = SceneEntityManager::Instance();
    if (!root || !record) return nullptr;
    for (ItemBase* p : root->gameObject()->GetComponentsInChildren<ItemBase>(true))
        if (p->data.get() == record) return p;
    return nullptr;
}

void ItemBase::Awake() {
    TAMBLE_PATCH(void, "Tamble.ItemBase.Awake", this);
    // A negative result means the layer name is unknown; the object then keeps the layer it has.
    if (const int layer = engine::Layers::NameToLayer("SceneItem"); layer >= 0) gameObject()->layer = layer;
}

// The base version only plays the gesture and collects nothing. Item calls it from its routine
// before the wait.
void ItemBase::OnPickUp() {
    TAMBLE_PATCH(void, "Tamble.ItemBase.OnPickUp", this);
    if (Hero* hero = Hero::instance.get())
        if (auto* psm = hero->Psm()) psm->PerformAni("jianqi");
}

// The object itself sits at the landing spot from the start and only the FlyRoot child travels, so
// the colliders never move with the throw.
void ItemBase::Init(const std::shared_ptr<ItemData>& record, glm::vec3 throwStartPos, float flyTime) {
    TAMBLE_PATCH(void, "Tamble.ItemBase.Init", this, record, throwStartPos, flyTime);
    data = record;
    iTbl = record ? record->iTbl() : nullptr;
    if (record) transform()->SetPosition(record->pos);
    // Colliders are added only when missing. A sphere already created by FindDropPos keeps the
    // radius set there from itemRadius(), and 0.49 applies just to a sphere made here.
    if (!GetComponent<engine::SphereCollider>()) {
        auto* sphere = gameObject()->AddComponent<engine::SphereCollider>();
        sphere->radius = 0.49f;
        sphere->SetIsTrigger(true);
    }
    if (!GetComponent<engine::BoxCollider>()) {
        auto* box = gameObject()->AddComponent<engine::BoxCollider>();
        box->size = glm::vec3(1.f, 1.f, 2.f);
        box->center = glm::vec3(0.f, 0.f, 0.2f);
        box->SetIsTrigger(true);
    }
    // flyRoot must exist before the throw and before LoadRes, because MakeSprite parents the
    // picture to it.
    engine::GameObject* root = engine::GameObject::Create("FlyRoot");
    root->transform()->SetParent(transform(), false);
    root->layer = gameObject()->layer;
    flyRoot = root;
    if (needShadow()) {
        if (auto* shadow = framework::Shadow::AddShadow(root, 1.f))
            shadow->posOffset = glm::vec3(0.f, -0.5f, 0.f);
    }
    if (dropNeedFly()) {
        framework::Ballistic::ShootFXInfo info;
        info.gravity = -50.f;
        info.fxRadius = itemRadius();
        info.landDestoryRig = true;
        // The landing callback holds a Ref, not a raw pointer, so it does nothing if the pickup is
        // destroyed in mid-flight.
        engine::Ref<ItemBase> self(this);
        info.onland = [self] {
            if (self) self->SetTriggers(true);
        };
        framework::Ballistic::Shoot(root, throwStartPos, record ? record->pos : transform()->position(),
                                    flyTime, info);
        // With the triggers off, the hero cannot collect or touch the item until it has landed.
        SetTriggers(false);
    }
    if (record) {
        engine::Ref<ItemBase> self(this);
        // Lets code that holds just the record remove its scene object. The Ref turns a call made
        // after the object is gone into a no-op.
        record->destoryItemDelegate = [self](std::function<void()> before) {
            if (self) self->Destroy(before);
        };
    }
    // Runs last because the override may use iTbl and flyRoot, as Item does through MakeSprite.
    LoadRes();
}

void ItemBase::SetTriggers(bool enabled) {
    TAMBLE_PATCH(void, "Tamble.ItemBase.SetTriggers", this, enabled);
    if (auto* s = GetComponent<engine::SphereCollider>()) s->SetEnabled(enabled);
    if (auto* b = GetComponent<engine::BoxCollider>()) b->SetEnabled(enabled);
}

// Probes by moving this object, since the sphere's bounds follow the transform. On return the
// object already stands at the returned spot. Height is dropped: an owner at (4, 1, 7) gives the
// home spot (4, 0, 7).
glm::vec3 ItemBase::FindDropPos(glm::vec3 ownerPos) {
    TAMBLE_PATCH(glm::vec3, "Tamble.ItemBase.FindDropPos", this, ownerPos);
    const glm::vec3 home(ownerPos.x, 0.f, ownerPos.z);
    transform()->SetPosition(home);
    auto* sphere = GetComponent<engine::SphereCollider>();
    if (!sphere) {
        sphere = gameObject()->AddComponent<engine::SphereCollider>();
        sphere->SetIsTrigger(true);
    }
    // The radius decides how densely drops can lie. At 0.49 an unscaled sphere is 0.98 wide, so
    // two pickups one unit apart do not intersect; a chest with radius 1.0 needs more than 1.49
    // units to such a pickup along one axis.
    sphere->radius = itemRadius();
    // Without a loaded level (or its mesh) no spot can be checked: the owner's own spot.
    if (!framework::Level::Instance || !engine::NavMesh::Current()) return home;

    // Collected once before the loop, as nothing else is moved while probing. This pickup is left
    // out, or it would refuse every spot.
    std::vector<engine::GameObject*> blockers;
    if (Hero* hero = Hero::instance.get()) blockers.push_back(hero->gameObject());
    if (SceneEntityManager* root = SceneEntityManager::Instance())
        for (ItemBase* other : root->gameObject()->GetComponentsInChildren<ItemBase>(false))
            if (other != this) blockers.push_back(other->gameObject());
    for (const auto& gate : framework::Level::Instance->gateList) blockers.push_back(gate.get());
    if (GateToNextChapter::instance) blockers.push_back(GateToNextChapter::instance->gameObject());
    if (GateToNextChapter::instance2) blockers.push_back(GateToNextChapter::instance2->gameObject());

    // The area index becomes a bit mask, the form SamplePosition takes.
    const int walkable = 1 << engine::NavMesh::GetAreaFromName("Walkable");
    framework::Direction dir = framework::Direction::W();
    int ring = 1;
    glm::vec3 spot = home;
    // The first try is the home spot itself, which leaves 29 tries for the ring spots.
    for (int tries = 0; tries < 30; ++tries) {
        transform()->SetPosition(spot);
        const engine::Bounds b = sphere->bounds();
        bool refused = false;
        for (engine::GameObject* go : blockers) {
            if (go == gameObject()) continue;
            if (go->GetComponent<ItemBase>()) {
                // Another pickup's own volume (its first collider, the sphere), also while it flies with its
                // triggers off: it lies on that spot from the drop on, so drops made together spread out.
                auto* c = go->GetComponent<engine::Collider>();
                if (c && b.Intersects(c->bounds())) refused = true;
            } else if (Overlaps(b, go)) {
                refused = true;
            }
            if (refused) break;
        }
        if (!refused) {
            // A spot free of blockers must also have walkable mesh within 0.2 units. The probed
            // spot is returned, not the sampled hit point, so drops keep to the ring pattern.
            engine::NavMeshHit hit;
            if (engine::NavMesh::SamplePosition(spot, hit, 0.2f, walkable)) return transform()->position();
        }
        // Counter-clockwise; south is never used, and a full turn widens the ring.
        dir = dir.Previous();
        if (dir == framework::Direction::S()) dir = dir.Previous();
        // The ring grows on arriving at west, before the offset is taken, so west is first probed
        // at ring 2.
        if (dir == framework::Direction::W()) ++ring;
        // The offset is scaled by the ring around the owner. For an owner at x 4, z 7, an offset
        // of (0, 1) on ring 2 gives (4, 0, 9).
        const Vec o = dir.Offset();
        spot = glm::vec3(ownerPos.x + static_cast<float>(o.X * ring), 0.f,
                         ownerPos.z + static_cast<float>(o.Y * ring));
    }
    // The failed probes have moved the object, so it is put back to match the returned spot.
    transform()->SetPosition(home);
    return home;
}

void ItemBase::Destroy(const std::function<void()>& before) {
    TAMBLE_PATCH(void, "Tamble.ItemBase.Destroy", this, before);
    if (before) before();
    engine::Destroy(gameObject());
}

// Both the tag and the name must match on the same object, checked from the collider's own object
// up to the root.
bool ItemBase::IsHero(engine::Collider* other) {
    TAMBLE_PATCH(bool, "Tamble.ItemBase.IsHero", other);
    if (!other) return false;
    engine::GameObject* go = other->gameObject();
    // The hero's body may be a child collider of the hero object.
    for (engine::Transform* t = go->transform(); t; t = t->parent()) {
        engine::GameObject* o = t->gameObject();
        if (o->tag == "TagFriend" && o->name == "MainPlayer") return true;
    }
    return false;
}

// Entering a pickup takes over from one touched earlier, so with overlapping pickups the latest
// one entered is the touched one.
void ItemBase::OnTriggerEnter(engine::Collider* other) {
    TAMBLE_PATCH(void, "Tamble.ItemBase.OnTriggerEnter", this, other);
    if (!enabled() || !flyRoot || !IsHero(other)) return;
    SetTouchedItem();
}

void ItemBase::OnTriggerStay(engine::Collider* other) {
    TAMBLE_PATCH(void, "Tamble.ItemBase.OnTriggerStay", this, other);
    if (!enabled() || !flyRoot || !IsHero(other)) return;
    // Fills the gap when the touched pickup was left or destroyed while the hero still stands in
    // this one. Kinds that collect on contact do not set itemTouched here, so they are asked again
    // on later calls until collecting is set.
    if (!itemTouched) SetTouchedItem();
}

void ItemBase::OnTriggerExit(engine::Collider* other) {
    TAMBLE_PATCH(void, "Tamble.ItemBase.OnTriggerExit", this, other);
    if (!enabled() || !flyRoot || !IsHero(other)) return;
    ClearTouchedItem();
}

void ItemBase::SetTouchedItem() {
    TAMBLE_PATCH(void, "Tamble.ItemBase.SetTouchedItem", this);
    // A pickup already being collected must not become the touched item again while its trigger
    // events continue.
    if (collecting) return;
    if (touchAndPickUp()) {
        OnPickUp();
        return;
    }
    if (IGuider* guider = HudLink::guider())
        guider->TryShowGuider(IsChest(iTbl) ? GUIDER_ID_OPEN_CHEST : GUIDER_ID_PICK_UP);
    // Set before the refresh, which takes no argument and so has to find the new item through
    // shared state.
    itemTouched = this;
    ItemUi::Get().RefreshItemInfo();
}

void ItemBase::ClearTouchedItem() {
    TAMBLE_PATCH(void, "Tamble.ItemBase.ClearTouchedItem", this);
    // Leaving a pickup that has since been replaced must not clear the newer one. If A is entered
    // and then B, leaving A changes nothing.
    if (itemTouched.get() != this) return;
    itemTouched = nullptr;
    ItemUi::Get().RefreshItemInfo();
    if (IGuider* guider = HudLink::guider()) {
        guider->TryClearGuiderByID(GUIDER_ID_PICK_UP, true);
        guider->TryClearGuiderByID(GUIDER_ID_OPEN_CHEST, true);
    }
}

void ItemBase::OnDestroy() {
    TAMBLE_PATCH(void, "Tamble.ItemBase.OnDestroy", this);
    if (data) data->destoryItemDelegate = nullptr;
    // Not through ClearTouchedItem's ref test: this object's Ref already reads null while it goes.
    if (!itemTouched || itemTouched.get() == this) {
        // Also reached when nothing is touched, because a null Ref may mean this very object. If
        // another pickup is touched, its reference and the display are left alone.
        itemTouched = nullptr;
        ItemUi::Get().RefreshItemInfo();
    }
}

// Wraps the reward so that it runs at most once and only for the run that earned it. Without a
// current game at collection the collector stays empty and the completion credits nothing.
std::function<void()> ItemBase::CreditOnce(std::function<void(HeroData& hero)> complete) {
    TAMBLE_PATCH(std::function<void()>, "Tamble.ItemBase.CreditOnce", complete);
    // The run record of the collection, not whichever run is current when the flight lands.
    std::weak_ptr<HeroData> collector;
    if (const auto& game = Game::current()) collector = game->heroData;
    // The flag is shared because std::function copies its target; a plain bool would give each
    // copy its own count. If two copies are called, the second one returns at once.
    auto done = std::make_shared<bool>(false);
    return [collector, done, complete = std::move(complete)] {
        if (*done) return;
        *done = true;
        // The weak reference does not keep an ended run alive. A hero record that is gone or no
        // longer current gets no credit.
        const std::shared_ptr<HeroData> hero = collector.lock();
        if (!hero || hero.get() != Game::curHeroData()) return;
        if (complete) complete(*hero);
    };
}

// The flag goes up first so that later trigger events are refused, and the flight receives the
// visual before the pickup object is destroyed.
void ItemBase::Collect(HudFlight flight, std::function<void(HeroData& hero)> complete,
                       const std::string& sound) {
    TAMBLE_PATCH(void, "Tamble.ItemBase.Collect", this, flight, complete, sound);
    collecting = true;
    std::function<void()> credit = CreditOnce(std::move(complete));
    engine::GameObject* visual = flyRoot.get();
    if (flight && visual && HudLink::hud()) {
        flight(visual, credit);
    } else {
        // No HUD to fly to (headless tools, tests): credited at once.
        credit();
    }
    // A local copy keeps the record alive and usable after the object that holds data has been
    // told to go.
    const std::shared_ptr<ItemData> record = data;
    engine::Destroy(gameObject());
    Room::RemoveItem(record);
    if (!sound.empty()) framework::AvatarResourceBase::SoundEffectBegin(sound);
}

// The old entry leaves the room before the record is dropped again, so that the removal cannot
// take out the new drop.
void ItemBase::PutBack() {
    TAMBLE_PATCH(void, "Tamble.ItemBase.PutBack", this);
    collecting = true;
    const std::shared_ptr<ItemData> record = data;
    engine::Destroy(gameObject());
    Room::RemoveItem(record);
    Room::ReDropItem(record);
}

engine::SpriteRenderer* ItemBase::MakeSprite(const std::string& path) {
    TAMBLE_PATCH(engine::SpriteRenderer*, "Tamble.ItemBase.MakeSprite", this, path);
    // Under flyRoot the picture follows the throw and the flight to the HUD; without one it hangs
    // on the pickup itself.
    engine::GameObject* parent = flyRoot ? flyRoot.get() : gameObject();
    engine::GameObject* go = engine::GameObject::Create("Sprite");
    go->transform()->SetParent(parent->transform(), false);
    go->layer = parent->layer;
    go->transform()->SetLocalPosition(glm::vec3(0.f, kSpriteLift, 0.f));
    auto* sr = go->AddComponent<engine::SpriteRenderer>();
    if (!path.empty()) {
        if (auto sprite = engine::UISystem::Instance().LoadPackagedSprite(path)) sr->sprite = sprite;
    } else {
        ItemUi::Get().LoadItemSprite(sr, iTbl);
    }
    return sr;
}

// ---- equipment and cards ----

void Item::LoadRes() {
    TAMBLE_PATCH(void, "Tamble.Item.LoadRes", this);
    // The empty path selects the icon of the table row.
    engine::SpriteRenderer* sr = MakeSprite({});
    goSprite = sr->gameObject();
    DoAnim();
}

void Item::DoAnim() {
    TAMBLE_PATCH(void, "Tamble.Item.DoAnim", this);
    const int32_t t = iTbl ? iTbl->item_type() : 0;
    if (!goSprite ||
        (t != Table::ITEM_TYPE_ACTIVE && t != Table::ITEM_TYPE_PASSIVE && t != Table::ITEM_TYPE_TRINKET))
        return;
    // Bobs between heights 0.5 and 0.7, half a second each way, without end until StopAni kills
    // it.
    auto tween = engine::DOLocalMoveY(goSprite->transform(), kSpriteLift + 0.2f, 0.5f);
    tween->SetLoops(-1, engine::LoopType::Yoyo);
    animTweener = tween;
}

// Safe to call for types that never bob, as they have no tween. The explicit reset returns the
// sprite to its resting height wherever the bob was.
void Item::StopAni() {
    TAMBLE_PATCH(void, "Tamble.Item.StopAni", this);
    if (!animTweener) return;
    animTweener->Kill(true);
    animTweener = nullptr;
    if (goSprite) goSprite->transform()->SetLocalPosition(glm::vec3(0.f, kSpriteLift, 0.f));
}

void Item::OnPickUp() {
    TAMBLE_PATCH(void, "Tamble.Item.OnPickUp", this);
    if (collecting) return;
    // Set before the routine starts, because the collection itself comes only after a wait.
    collecting = true;
    StartCoroutine(PerformPickUpAni());
}

engine::Routine Item::PerformPickUpAni() {
    TAMBLE_PATCH_CO("Tamble.Item.PerformPickUpAni", this);
    ItemBase::OnPickUp();
    engine::WaitForSeconds gesture{0.1f};
    co_await gesture;
    // The hero or the record may have gone during the wait, so both are checked before anything is
    // handed over.
    if (!Hero::instance || !data) {
        collecting = false;  // nobody took it: it stays and may be tried again
        co_return;
    }
    IDungeonHud* hud = HudLink::hud();
    IGuider* guider = HudLink::guider();
    const std::shared_ptr<ItemData> record = data;
    engine::GameObject* visual = flyRoot.get();
    const int32_t type = iTbl ? iTbl->item_type() : 0;
    // Shared path for the kinds whose HUD flight takes just a visual and a completion. It captures
    // locals by reference, so it may be used only inside this routine; the credit passed on owns
    // what it needs.
    auto fly = [&](void (IDungeonHud::*op)(engine::GameObject*, IDungeonHud::OnFlyComplete),
                   std::function<void(HeroData&)> complete) {
        std::function<void()> credit = CreditOnce(std::move(complete));
        if (hud && visual)
            (hud->*op)(visual, credit);
        else
            credit();
    };
    switch (type) {
        case Table::ITEM_TYPE_WEAPON:
            // A weapon has no flight, so it is set at once and needs no CreditOnce guard.
            if (HeroData* hero = Game::curHeroData()) hero->set_weaponData(record);
            break;
        case Table::ITEM_TYPE_ACTIVE:
            fly(&IDungeonHud::PickUpActiveItem, [record, guider](HeroData& hero) {
                // The held active item goes back into the room before PickUpActive takes its
                // place. It is thrown from the hero's position at landing time, or from the new
                // item's spot if there is no hero.
                if (hero.activeItem()) {
                    glm::vec3 from = record->pos;
                    if (Hero* h = Hero::instance.get()) from = h->transform()->position();
                    Room::ReDropItem(hero.activeItem(), from);
                }
                hero.PickUpActive(record);
                if (IGuider* g = HudLink::guider()) g->TryShowGuider(1);  // GUIDER_ID_ACTIVE_ITEM
                (void)guider;
            });
            StopAni();
            break;
        case Table::ITEM_TYPE_PASSIVE: {
            // The cell is requested before the flight so that the flight and its completion share
            // the same one. It is null without a HUD.
            std::shared_ptr<PassiveListItem> cell =
                hud ? hud->TryAddPassiveItemCell(record.get(), true) : nullptr;
            std::function<void()> credit = CreditOnce([record, cell](HeroData& hero) {
                hero.AddPassiveItem(record);
                // The HUD is looked up again because this runs when the flight lands, and the
                // pointer read earlier may no longer hold.
                IDungeonHud* h = HudLink::hud();
                if (cell && cell->go && h) {
                    h->SetPassiveItem(record.get(), cell->go.get(), false);
                    cell->RefreshCntUI();
                }
                if (h) h->PropButtonBlink();
                if (IGuider* g = HudLink::guider()) g->TryShowGuider(0);  // GUIDER_ID_PASSIVE_ITEM
            });
            if (hud && visual)
                hud->PickUpPassiveItem(cell, record.get(), visual, credit);
            else
                credit();
            StopAni();
            break;
        }
        case Table::ITEM_TYPE_TRINKET:
            fly(&IDungeonHud::PickUpTrinketItem, [record](HeroData& hero) {
                hero.PickUpTrinket(record);
                if (IGuider* g = HudLink::guider()) g->TryShowGuider(5);  // GUIDER_ID_TRINKET
            });
            StopAni();
            break;
        case Table::ITEM_TYPE_CARD:
            // Cards get no bobbing tween in DoAnim, so there is nothing to stop here.
            fly(&IDungeonHud::PickUpCard, [record](HeroData& hero) {
                hero.PickUpCard(record);
                if (IGuider* g = HudLink::guider()) g->TryShowGuider(2);  // GUIDER_ID_CARD
            });
            break;
        default:
            break;
    }
    // Credits may still be in flight at this point; they hold the record themselves and do not
    // depend on this object.
    engine::Destroy(gameObject());
    Room::RemoveItem(record);
    framework::AvatarResourceBase::SoundEffectBegin(DungeonState::pickUp_item_sound);
}

// For an Item, OnPickUp merely starts the routine, so the room's PickUpItem runs before the record
// is credited or removed.
void ItemBase::PickUpTouchedItem() {
    TAMBLE_PATCH(void, "Tamble.ItemBase.PickUpTouchedItem");
    ItemBase* touched = itemTouched.get();
    if (!touched) return;
    touched->OnPickUp();
    if (const auto& game = Game::current())
        if (Room* room = game->curRoom()) room->PickUpItem();
}

}  // namespace Tamble
