/*
 * Runs a room machine that takes one unit of payment per play and then pays a prize, pays nothing
 * or breaks. A play goes from OnPickUp through the payment to Play, which either breaks the worn
 * machine or rolls its stream and starts a timed scene that pays a win at its end. Wear and nearby
 * explosions meet in OnBomb, which settles a win still owed, then drops the break prize after a
 * delay and destroys the object. The flags running, successPending_ and bombed keep plays from
 * overlapping and a win from being paid twice, while the room is held busy until the payout is
 * done. Subclasses change what is paid and what is won.
 */
#include "items/ItemMachine.h"

#include <glm/geometric.hpp>
#include <memory>

#include "app/Game.h"
#include "dungeon/BombAvatar.h"
#include "dungeon/DungeonDialogs.h"
#include "dungeon/Room.h"
#include "engine/anim/Animator.h"
#include "engine/assets/Asset.h"
#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/script/PatchSlot.h"
#include "engine/tween/Shortcuts.h"
#include "engine/ui/Canvas.h"
#include "framework/assets/ABMgr.h"
#include "framework/avatar/PlayerStateManager.h"
#include "framework/core/CoroutineManager.h"
#include "framework/core/Util.h"
#include "framework/gameplay/random/ItemEntityRandom.h"
#include "hero/Hero.h"
#include "hero/HeroData.h"
#include "hero/HeroServices.h"
#include "items/ItemData.h"
#include "items/ItemPoolManager.h"
#include "monsters/MonsterSpawn.h"
#include "table.pb.h"
#include "tables/QNLocalize.h"

namespace Tamble {

namespace {

Room* CurRoom() {
    const auto& game = Game::current();
    return game ? game->curRoom() : nullptr;
}

bool IsFriend(engine::Collider* other) {
    return other && other->gameObject()->tag == "TagFriend";
}

// Wraps the stream as the draw function the pool manager takes. The pointer is not owned, so the
// function is meant for the call it is passed to; without a stream each draw gives min.
ItemPoolManager::DrawFn DrawOn(framework::TamblRandom* stream) {
    return [stream](int32_t min, int32_t max) { return stream ? stream->Next(min, max) : min; };
}

}  // namespace

// Null without a record, so each caller brings its own fallback: Play takes a roll of 100, the
// drop count of an explosion takes 1.
framework::ItemEntityRandom* ItemMachine::Stream() const {
    TAMBLE_PATCH(framework::ItemEntityRandom*, "Tamble.ItemMachine.Stream", this);
    return data ? data->ItemRandom() : nullptr;
}

// The hero's bonus is added in the same units as the base rate and the sum is not clamped. Against
// Play's roll of 0 to 100, a sum of 0 or less cannot win and 101 or more cannot lose.
int32_t ItemMachine::successRate() const {
    TAMBLE_PATCH(int32_t, "Tamble.ItemMachine.successRate", this);
    HeroData* hero = Game::curHeroData();
    return successBaseRate() + (hero ? hero->itemMachineSuccessRateBonus : 0);
}

// The number of plays before the machine breaks is kept on its stream, not on this object. A
// stream of another kind, or none, gives 5, and the setter then does nothing.
int32_t ItemMachine::DoworkNumber() const {
    TAMBLE_PATCH(int32_t, "Tamble.ItemMachine.DoworkNumber", this);
    auto* machine = dynamic_cast<framework::MachineEntityRandom*>(Stream());
    return machine ? machine->DoWrolkNumber : 5;
}

void ItemMachine::set_DoworkNumber(int32_t v) {
    TAMBLE_PATCH(void, "Tamble.ItemMachine.set_DoworkNumber", this, v);
    if (auto* machine = dynamic_cast<framework::MachineEntityRandom*>(Stream())) machine->DoWrolkNumber = v;
}

// Asked before a unit is taken, so a machine without its model, in the middle of a scene or
// already breaking costs the player nothing.
bool ItemMachine::CanPickUp() const {
    TAMBLE_PATCH(bool, "Tamble.ItemMachine.CanPickUp", this);
    return loaded && !running && !bombed;
}

void ItemMachine::Awake() {
    TAMBLE_PATCH(void, "Tamble.ItemMachine.Awake", this);
    ItemBase::Awake();
    // Removed first so that a repeated Awake does not leave two handlers. The name must match the
    // one in OnDestroy.
    BombAvatar::onBombLater.Remove(this, "OnBombLater");
    engine::Ref<ItemMachine> self(this);
    BombAvatar::onBombLater.Add(this, "OnBombLater", [self](BombAvatar* bomb) {
        if (self && bomb) self->OnBombLater(bomb->transform()->position());
    });
}

void ItemMachine::OnDestroy() {
    TAMBLE_PATCH(void, "Tamble.ItemMachine.OnDestroy", this);
    BombAvatar::onBombLater.Remove(this, "OnBombLater");
    // Lets go of a hold that a scene or a break still has on the room. After a break this is the
    // release that counts, because the scene's end skips its own once bombed is set.
    if (Room* room = CurRoom()) room->SetBusy(this, false);
    ItemBase::OnDestroy();
}

void ItemMachine::LoadRes() {
    TAMBLE_PATCH(void, "Tamble.ItemMachine.LoadRes", this);
    engine::Ref<ItemMachine> self(this);
    // Through the creature loader: the machine's animator controller comes into the animation library
    // with the model, or the machine would never play its spin.
    LoadCreatureTemplate(
        "scene_item", kModel, [self](std::shared_ptr<engine::TemplateAsset> asset) {
            // The load may finish after the machine is gone. If the asset or the model is missing,
            // loaded stays false and the machine cannot be played.
            if (!self || !asset) return;
            engine::GameObject* model = engine::Instantiate(engine::Template(asset->json()), self->transform());
            if (!model) return;
            model->transform()->SetLocalPosition(glm::vec3(0.0f));
            framework::Util::RefreshShaderForEditor(model);
            if (engine::Transform* t = model->transform()->Find("duboji"))
                self->anim = t->gameObject()->GetComponent<engine::Animator>();
            if (engine::Transform* t = model->transform()->Find("icon"))
                self->icon = t->gameObject()->GetComponent<engine::SpriteRenderer>();
            // The model's sphere gives its shape to the collider on the machine's own object, and
            // is then destroyed so that the two do not overlap.
            if (auto* sphere = model->GetComponentInChildren<engine::SphereCollider>(true)) {
                if (auto* own = self->GetComponent<engine::SphereCollider>()) {
                    own->center = sphere->center;
                    own->radius = sphere->radius;
                }
                engine::DestroyImmediate(sphere);
            }
            self->LoadIcon();
            // Set last, since it opens CanPickUp: by now the animator and icon have been looked
            // up.
            self->loaded = true;
        });
}

void ItemMachine::LoadIcon() {
    TAMBLE_PATCH(void, "Tamble.ItemMachine.LoadIcon", this);
    if (!icon) return;
    icon->sprite = engine::UISystem::Instance().LoadPackagedSprite(iconPath());
    icon->transform()->SetLocalScale(glm::vec3(1.0f) * IconScale() * 0.7f);
}

void ItemMachine::OnTriggerEnter(engine::Collider* other) {
    TAMBLE_PATCH(void, "Tamble.ItemMachine.OnTriggerEnter", this, other);
    if (data && IsFriend(other)) SetTouchedItem();
}

// Catches a touch that Enter let pass, for example when data was set only after the hero had
// stepped in. The itemTouched check skips the work while a touch is held.
void ItemMachine::OnTriggerStay(engine::Collider* other) {
    TAMBLE_PATCH(void, "Tamble.ItemMachine.OnTriggerStay", this, other);
    if (data && IsFriend(other) && !itemTouched) SetTouchedItem();
}

void ItemMachine::OnTriggerExit(engine::Collider* other) {
    TAMBLE_PATCH(void, "Tamble.ItemMachine.OnTriggerExit", this, other);
    if (data && IsFriend(other)) ClearTouchedItem();
}

// Check and charge are one step: when the change is refused, OnPickUp stops before the play is
// counted or rolled.
bool ItemMachine::PayUnit() {
    TAMBLE_PATCH(bool, "Tamble.ItemMachine.PayUnit", this);
    HeroData* hero = Game::curHeroData();
    return hero && hero->ChangeCoin(ActionType::UseItemMachine, -1);
}

bool ItemMachineGreenCrystal::PayUnit() {
    TAMBLE_PATCH(bool, "Tamble.ItemMachineGreenCrystal.PayUnit", this);
    HeroData* hero = Game::curHeroData();
    return hero && hero->ChangeGreenCrystal(ActionType::UseItemMachine, -1);
}

bool ItemMachineBomb::PayUnit() {
    TAMBLE_PATCH(bool, "Tamble.ItemMachineBomb.PayUnit", this);
    HeroData* hero = Game::curHeroData();
    return hero && hero->ChangeBomb(ActionType::UseItemMachine, -1);
}

bool ItemMachine::CheckBomb() {
    TAMBLE_PATCH(bool, "Tamble.ItemMachine.CheckBomb", this);
    if (!data) return false;
    // Counted on the record after payment. With a limit of 5, uses 1 to 5 go on to a roll, and the
    // sixth finds 5 >= 6 false and breaks the machine.
    data->useCount += 1;
    if (DoworkNumber() >= data->useCount) return false;
    // The paid unit buys the break prize instead of a roll.
    BombByBomb = false;
    OnBomb();
    return true;
}

// The break check comes before the roll, so the use that wears the machine out takes no success
// draw from the stream. Without a stream the roll counts as 100, which loses at any rate up to
// 100.
void ItemMachine::Play() {
    TAMBLE_PATCH(void, "Tamble.ItemMachine.Play", this);
    if (CheckBomb()) return;
    framework::ItemEntityRandom* stream = Stream();
    // 0 to 100 inclusive: a rate of 50 wins on 50 of 101 values.
    const int32_t r = stream ? stream->Next(0, 100) : 100;
    if (r < successRate())
        PickUpSuccess();
    else
        PickUpFail();
}

void ItemMachine::OnPickUp() {
    TAMBLE_PATCH(void, "Tamble.ItemMachine.OnPickUp", this);
    if (!CanPickUp()) return;
    if (!PayUnit()) return;  // the record showed its own tip
    Play();
}

void ItemMachine::PickUpSuccess() {
    TAMBLE_PATCH(void, "Tamble.ItemMachine.PickUpSuccess", this);
    PerformPickUpAni(true);
}

void ItemMachine::PickUpFail() {
    TAMBLE_PATCH(void, "Tamble.ItemMachine.PickUpFail", this);
    PerformPickUpAni(false);
}

void ItemMachine::PerformPickUpAni(bool success) {
    TAMBLE_PATCH(void, "Tamble.ItemMachine.PerformPickUpAni", this, success);
    // Set before the first step, so nothing can start a second play in between.
    running = true;
    // Marks a win as owed until it is paid, by the end of the scene or by OnBomb, whichever comes
    // first.
    successPending_ = success;
    StartCoroutine(IE_PerformPickUpAni(success));
}

// Stands the hero beside the machine, shakes it, plays the win or lose clip, waits out the scene,
// then pays, saves and frees the machine. A break can switch the object off midway, and the
// remaining steps then do not run, so nothing that must happen after a break may rely on them.
engine::Routine ItemMachine::IE_PerformPickUpAni(bool success) {
    TAMBLE_PATCH_CO("Tamble.ItemMachine.IE_PerformPickUpAni", this, success);
    running = true;
    // The room is held until the scene has paid: leaving now would lose the play.
    if (Room* room = CurRoom()) room->SetBusy(this, true);
    if (Hero* hero = Hero::instance.get()) {
        const glm::vec3 m = transform()->position();
        const glm::vec3 h = hero->transform()->position();
        // The hero is put on the side he came from, facing the machine. With the machine at x 4
        // and the hero at x 3 he lands at 3.1 and looks right; equal x counts as the left side.
        const bool fromLeft = m.x >= h.x;
        hero->transform()->SetPosition(glm::vec3(fromLeft ? m.x - 0.9f : m.x + 0.9f, 0.0f, m.z - 0.3f));
        hero->SetLookAt(fromLeft ? 1.0f : -1.0f);
        if (auto* psm = hero->Psm()) psm->PerformAni("kaixiangzi");
    }
    engine::DOPunchRotation(transform(), glm::vec3(0.0f, 0.0f, 15.0f), kSceneStart, 5, 1.0f);
    engine::WaitForSeconds start{kSceneStart};
    co_await start;
    if (anim) anim->Play(success ? "you" : "mei");
    engine::WaitForSeconds scene{success ? kSuccessScene : kFailScene};
    co_await scene;
    // OnBomb may have paid this win during the wait and cleared the flag, so the success argument
    // alone is not enough to pay on.
    if (success && successPending_) {
        successPending_ = false;
        OnSuccessPickUp();
    }
    successPending_ = false;
    // Follows the payout, so that the unit spent and the prize dropped go into the same save.
    Game::Save("ItemMachine.AfterPerformPickUpAni", true);
    running = false;
    // Once a break has begun the hold belongs to it, and letting go here would free the room
    // before the break prize has dropped.
    if (!bombed)
        if (Room* room = CurRoom()) room->SetBusy(this, false);
}

// The prize draws follow the success roll on the same stream, so one draw more or less here shifts
// the results of later plays.
void ItemMachine::OnSuccessPickUp() {
    TAMBLE_PATCH(void, "Tamble.ItemMachine.OnSuccessPickUp", this);
    ItemPoolManager::DropConsumable_MachineCoin(transform()->position(), DrawOn(Stream()));
}

void ItemMachineGreenCrystal::OnSuccessPickUp() {
    TAMBLE_PATCH(void, "Tamble.ItemMachineGreenCrystal.OnSuccessPickUp", this);
    ItemPoolManager::DropConsumable_MachineGreenCrystal(transform()->position(), DrawOn(Stream()));
}

void ItemMachineBomb::OnSuccessPickUp() {
    TAMBLE_PATCH(void, "Tamble.ItemMachineBomb.OnSuccessPickUp", this);
    framework::ItemEntityRandom* stream = Stream();
    // Rolls 51 to 100, 50 of the 101 values, give the machine's item drop; 0 to 50 give
    // consumables, as does a missing stream. This draw comes before those of the consumables.
    const int32_t r2 = stream ? stream->Next(0, 100) : 0;
    if (r2 > 50)
        ItemPoolManager::DropItem_MachinBomb(transform()->position());
    else
        ItemPoolManager::DropConsumable_MachineBomb(transform()->position(), DrawOn(stream));
}

// Drops two prizes on rolls 0 to 7, 8 of the 101 values, and otherwise one. Each prize then makes
// its own draws.
void ItemMachineHeart::OnSuccessPickUp() {
    TAMBLE_PATCH(void, "Tamble.ItemMachineHeart.OnSuccessPickUp", this);
    framework::ItemEntityRandom* stream = Stream();
    // The count roll comes before the consumable draws, on the same stream.
    const int32_t n = stream && stream->Next(0, 100) < 8 ? 2 : 1;
    for (int32_t i = 0; i < n; ++i)
        ItemPoolManager::DropConsumable_MachineHeart(transform()->position(), DrawOn(stream));
}

// Replaces the base version because the price is life: the player may have to confirm first, and
// DoWork takes the unit instead of PayUnit.
void ItemMachineHeart::OnPickUp() {
    TAMBLE_PATCH(void, "Tamble.ItemMachineHeart.OnPickUp", this);
    if (!CanPickUp()) return;
    HeroData* hero = Game::curHeroData();
    if (!hero || !hero->hp() || !hero->armour()) return;
    const int32_t red = hero->hp()->Current(), armour = hero->armour()->Current();
    // Here the payment would take the last red unit with no armour behind it. With red 1 and
    // armour 2 no question is asked, since armour remains after the red unit is spent.
    if (red == 1 && armour == 0) {
        // The question can outlast the machine, so the answer goes through a reference that can
        // turn empty.
        engine::Ref<ItemMachineHeart> self(this);
        DungeonDialogs::Get().Confirm(QNLocalizeEx::Localize(std::string("只有最后半颗红心了，确认继续？")), [self] {
            // Asked again on OK: a play or a break may have begun while the question was up.
            if (self && self->CanPickUp()) self->DoWork();
        });
        return;
    }
    if (red + armour > 0)
        DoWork();
    else
        HeroServices::ShowTip(QNLocalizeEx::Localize(std::string("[HX]不足")), 1.5f);
}

// Callers have already passed CanPickUp, which is not asked again here. The hero is fetched anew
// because a confirmed play arrives some time after the first check. Payment comes before Play, so
// a use that ends in a break is paid for as well.
void ItemMachineHeart::DoWork() {
    TAMBLE_PATCH(void, "Tamble.ItemMachineHeart.DoWork", this);
    HeroData* hero = Game::curHeroData();
    if (!hero || !hero->hp() || !hero->armour()) return;
    // Straight from the stat: red hearts first, else armour; the hearts handler sees a death.
    framework::FluidStat* stat = hero->hp()->Current() > 0 ? hero->hp() : hero->armour();
    stat->SetCurrent(stat->Current() - 1);
    HeroServices::Achievement(Table::USE_HEART_MACHIN, 1);
    Play();
}

void ItemMachine::OnBombLater(glm::vec3 bombPos) {
    TAMBLE_PATCH(void, "Tamble.ItemMachine.OnBombLater", this, bombPos);
    // The reach is exclusive: an explosion at exactly kBombReach leaves the machine whole.
    if (glm::distance(bombPos, transform()->position()) >= kBombReach) return;
    BombByBomb = true;
    OnBomb();
}

// Both kinds of break pass through here, and bombed lets the first one through and turns later
// ones away. Callers set BombByBomb beforehand, as it decides the prize in OnBombDropItem.
void ItemMachine::OnBomb() {
    TAMBLE_PATCH(void, "Tamble.ItemMachine.OnBomb", this);
    if (bombed) return;
    // A success whose scene is cut by the break is paid first; its draws come before the break's.
    if (successPending_) {
        successPending_ = false;
        OnSuccessPickUp();
    }
    bombed = true;
    // The record leaves the room at once, but data must stay usable: OnBombDropItem still needs it
    // for the stream and the drops after the wait.
    Room::RemoveItem(data);
    // Held until the break has paid out; the object going lets the room go.
    if (Room* room = CurRoom()) room->SetBusy(this, true);
    engine::Ref<ItemMachine> self(this);
    framework::ABMgr::LoadAssetAsync<engine::TemplateAsset>(
        "fx", "FX_ItemMachineBomb", [self](std::shared_ptr<engine::TemplateAsset> asset) {
            if (!self) return;
            framework::Util::StopFX(self->gameObject(), engine::ParticleSystemStopBehavior::StopEmitting);
            // Without the effect the break still goes on: a machine stuck half broken would hold the room.
            if (asset) {
                if (engine::GameObject* fx = engine::Instantiate(engine::Template(asset->json()), nullptr)) {
                    framework::Util::BindTo(fx->transform(), self->transform());
                    framework::Util::RefreshShaderForEditor(fx);
                    // Binding to the machine only places the effect. It is detached again because
                    // a child would be switched off together with the machine just below; fxGo
                    // keeps it for BreakLater to destroy.
                    fx->transform()->SetParent(nullptr, true);
                    self->fxGo = fx;
                }
            }
            self->gameObject()->SetActive(false);
            // A deactivated object runs no routine of its own: the task runner waits for it.
            std::make_shared<framework::CorTask>(BreakLater(self));
        },
        true);
}

// Takes a reference instead of relying on the object, which may be destroyed during the one-second
// wait; in that case nothing is dropped. The prize comes before the Destroy calls because it needs
// the machine's position and record.
engine::Routine ItemMachine::BreakLater(engine::Ref<ItemMachine> self) {
    TAMBLE_PATCH_CO("Tamble.ItemMachine.BreakLater", self);
    engine::WaitForSeconds wait{1.0f};
    co_await wait;
    if (!self) co_return;
    self->OnBombDropItem();
    if (self->fxGo) engine::Destroy(self->fxGo.get());
    engine::Destroy(self->gameObject());
}

// Picks the break prize by cause: an explosion scatters ordinary consumables, while wear pays the
// machine's own prize, which needs a machine stream to draw from.
void ItemMachine::OnBombDropItem() {
    TAMBLE_PATCH(void, "Tamble.ItemMachine.OnBombDropItem", this);
    const glm::vec3 at = transform()->position();
    if (BombByBomb) {
        framework::ItemEntityRandom* stream = Stream();
        // Both ends count, so an explosion drops one, two or three consumables, and one when there
        // is no stream.
        const int32_t n = stream ? stream->Next(1, 3) : 1;
        for (int32_t i = 0; i < n; ++i)
            if (data) ItemPoolManager::DropConsumable_All(at, *data);
    } else {
        auto* machine = dynamic_cast<framework::MachineEntityRandom*>(Stream());
        if (machine)
            ItemPoolManager::DropItem_Machine(at, *machine);
        else if (Room* room = CurRoom())
            room->DropItem(framework::EntityPool::kFallbackItemId, at, false);  // no machine stream, no prize of its own
    }
    // Saved once the drops are made and the record is out of the room, so the break is recorded as
    // finished.
    Game::Save("ItemMachine.OnBomb", true);
}

}  // namespace Tamble
