/*
 * Runs the doors between rooms, the portals to the next chapter and the home door. For a room,
 * InitGates gives each level door a direction and a destination and hides it; ShowGates then
 * reveals the usable ones and HideGates closes their openings. A hero touching a door goes through
 * OnTriggerEnter, which teleports at once, asks first, or hands over to ToChallengeRoom.
 * Directions follow from the order of the level's gateList, so every walk over the doors goes
 * through WalkGates. Portals ask first and then switch to the chapter change state.
 */
#include "dungeon/Gate.h"

#include <algorithm>

#include "app/Game.h"
#include "app/state/ChangeChapterState.h"
#include "app/state/GameStateManager.h"
#include "dungeon/DungeonDialogs.h"
#include "dungeon/DungeonWindows.h"
#include "dungeon/Room.h"
#include "dungeon/SceneManager.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/ResetRegistry.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/script/PatchSlot.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/avatar/PlayerStateManager.h"
#include "framework/scene/Level.h"
#include "hero/HeroServices.h"
#include "items/ItemUi.h"
#include "tables/QNLocalize.h"
#include "table.pb.h"

namespace Tamble {

using framework::Direction;
using framework::PlayerState;

// The side the hero last left by; None until a door has been used after a reset.
Direction Gate::lastTeleportDir;
engine::Ref<GateToNextChapter> GateToNextChapter::instance, GateToNextChapter::instance2;

// These statics outlive a level, so a reset clears them; otherwise the next session would start
// with an old direction and old portals.
TAMBLE_REGISTER_RESET("dungeon.gate", [] {
    Gate::lastTeleportDir = Direction::None();
    GateToNextChapter::instance = nullptr;
    GateToNextChapter::instance2 = nullptr;
});

namespace {

constexpr int32_t kUseGreenCrystalOpenDoor = Table::USE_GREEN_CRYSTAL_OPEN_DOOL;
constexpr int32_t kFindHideRoom = Table::FIND_HIDE_ROOM;

// The level's doors in list order with the direction each gets: null entries use up no direction.
template <class F>
void WalkGates(F&& visit) {
    framework::Level* level = framework::Level::Instance.get();
    if (!level) return;
    Direction d = Direction::N();
    for (const auto& ref : level->gateList) {
        engine::GameObject* go = ref.get();
        // A list of A, null, B gives A north and B east. Doors that are switched off still count,
        // so a later walk finds the same directions as long as the list keeps its entries.
        if (!go) continue;
        visit(go, d);
        d = d.RotateRight90();
    }
}

bool IsShopOrTreasure(const Room* room) {
    return room && (room->sceneType() == Room::SCENE_TYPE_SHOP || room->sceneType() == Room::SCENE_TYPE_TREASURE);
}

bool Contains(const std::vector<Vec>& list, Vec v) {
    return std::find(list.begin(), list.end(), v) != list.end();
}

void SetActive(const engine::Ref<engine::GameObject>& go, bool on) {
    if (go) go->SetActive(on);
}

// The hero is busy: contacts during these actions do not move him.
bool HeroBusy(bool withHurt) {
    framework::AvatarBase* hero = framework::AvatarBase::mainAvatar.get();
    framework::PlayerStateManager* psm = hero ? hero->PsmNoAdd() : nullptr;
    // Without a hero or a state manager nothing counts as busy.
    if (!psm) return false;
    switch (psm->CurStateType()) {
        case PlayerState::Attack:
        case PlayerState::AttackReset:
        case PlayerState::Skill:
        case PlayerState::SkillReset:
        case PlayerState::Perform:
            return true;
        // Being hurt blocks the room doors, which pass true, but not the chapter portals, which
        // pass false.
        case PlayerState::Hurt:
            return withHurt;
        default:
            return false;
    }
}

// A dead hero never leaves the room: a door or portal touched while dying must not carry the body on.
bool HeroDead() {
    framework::AvatarBase* hero = framework::AvatarBase::mainAvatar.get();
    HeroData* data = Game::curHeroData();
    // Either sign is enough: the avatar's own state or the flag in the hero's record.
    return (hero && hero->Dead()) || (data && data->dead);
}

// Whether the current room lets the hero out.
bool RoomReleasesHero(const Room& room) {
    const auto kind = room.sceneType();
    // A challenge room also lets the hero out while its trigger has not gone off: with passed
    // false, bTrigger false releases him and bTrigger true holds him until the room is passed.
    if (kind == Room::SCENE_TYPE_CHALLENGE || kind == Room::SCENE_TYPE_BOSS_CHALLENGE)
        return room.passed || !room.bTrigger;
    return room.passed;
}

// A door shows when its side leads into a room, or when it carries the wall this room keeps there.
bool DoorShown(const Game& game, const Room* cur, const Gate* gate, Direction d) {
    // The wall counts only if the door has a Block part to show it with. ShowGates and
    // TryAutoUnlockGates share this test so that they treat the same doors as present.
    const bool wall = cur && gate && gate->block && Contains(cur->blockGateList, d.Offset());
    return game.IsMovable(d) || wall;
}

std::string Localized(const char* text) {
    return QNLocalizeEx::Localize(std::string(text));
}

}  // namespace

// Null when the level's door lacks the part, so callers test the result before using it.
engine::GameObject* Gate::Child(const char* name) const {
    TAMBLE_PATCH(engine::GameObject*, "Tamble.Gate.Child", this, name);
    engine::Transform* t = transform()->Find(name);
    return t ? t->gameObject() : nullptr;
}

void Gate::FindParts() {
    TAMBLE_PATCH(void, "Tamble.Gate.FindParts", this);
    GateOpening = Child("GateOpening");
    block = Child("Block");
}

void Gate::Awake() {
    TAMBLE_PATCH(void, "Tamble.Gate.Awake", this);
    FindParts();
}

void Gate::InitGates() {
    TAMBLE_PATCH(void, "Tamble.Gate.InitGates");
    // The level lists its doors when it starts; a room set up in the frame it loaded asks it at once.
    if (framework::Level* level = framework::Level::Instance.get())
        if (level->gateList.empty()) level->ResetLevel();
    // Doors get their direction here by list position alone; the later walks rely on the same
    // order.
    WalkGates([](engine::GameObject* go, Direction d) { InitGate(go, d); });
}

void Gate::InitGate(engine::GameObject* gateGO, Direction walkDir) {
    TAMBLE_PATCH(void, "Tamble.Gate.InitGate", gateGO, walkDir);
    if (!gateGO) return;
    Gate* gate = gateGO->GetComponent<Gate>();
    if (!gate) {
        gate = gateGO->AddComponent<Gate>();
        // Set before SetDestRoom runs, which looks up the wall by dir.
        gate->dir = walkDir;
    } else {
        // A door that already has a Gate is logged as a set-up error. It keeps the dir it had,
        // while the destination below still comes from walkDir.
        const std::string file = SceneManager::sTbl_cur ? SceneManager::sTbl_cur->file_name() : std::string();
        engine::Log::Error(file + " 关卡传送门配置错误!");
    }
    gate->FindParts();
    const auto& game = Game::current();
    Chapter* chapter = game ? game->curChapter() : nullptr;
    const Vec dest = game ? game->curPos + walkDir.Offset() : Vec();
    // On the edge of the grid the neighbour is out of bounds: the door gets no destination from
    // here, and a touch on a door without one does nothing.
    if (chapter && chapter->roomArray && chapter->roomArray->CheckBounds(dest)) {
        gate->teleportPos = dest;
        gate->SetDestRoom((*chapter->roomArray)[dest]);
    }
    // Doors start hidden; ShowGates switches on those that DoorShown accepts.
    gateGO->SetActive(false);
}

void Gate::SetDestRoom(const std::shared_ptr<Room>& room) {
    TAMBLE_PATCH(void, "Tamble.Gate.SetDestRoom", this, room);
    destRoom_ = room;
    // Both looks go off first, so at most one is on afterwards, and a null room leaves the door
    // with neither.
    for (const char* name : {"Rune", "Normal"})
        if (engine::GameObject* c = Child(name)) c->SetActive(false);
    if (!room) return;
    engine::GameObject* normal = Child("Normal");
    engine::GameObject* rune = Child("Rune");
    switch (room->sceneType()) {
        case Room::SCENE_TYPE_HIDE:
            if (normal) normal->SetActive(true);
            // The wall before a hidden room follows its lock, so it stays away once
            // GateBlockExplode has unlocked the room.
            SetActive(block, room->locked);
            break;
        case Room::SCENE_TYPE_INVALID: {
            if (normal) normal->SetActive(true);
            Room* cur = Game::current() ? Game::current()->curRoom() : nullptr;
            // No usable room lies behind this wall, so there is no lock to follow; the current
            // room's own list says whether it still stands.
            SetActive(block, cur && Contains(cur->blockGateList, dir.Offset()));
            break;
        }
        case Room::SCENE_TYPE_TREASURE:
        case Room::SCENE_TYPE_SHOP:
            if (rune) rune->SetActive(true);
            break;
        default:
            if (normal) normal->SetActive(true);
            break;
    }
}

void Gate::ShowGates() {
    TAMBLE_PATCH(void, "Tamble.Gate.ShowGates");
    const auto& game = Game::current();
    if (!game) return;
    Room* cur = game->curRoom();
    WalkGates([&](engine::GameObject* go, Direction d) {
        Gate* gate = go->GetComponent<Gate>();
        if (!DoorShown(*game, cur, gate, d)) return;
        go->SetActive(true);
        std::shared_ptr<Room> dest = gate ? gate->destRoom() : nullptr;
        // A locked destination still gets its door, but the opening is not switched on until the
        // room is unlocked.
        if (gate && dest && !dest->locked) SetActive(gate->GateOpening, true);
    });
}

void Gate::HideGates() {
    TAMBLE_PATCH(void, "Tamble.Gate.HideGates");
    WalkGates([](engine::GameObject* go, Direction) {
        // Closes the openings only; the door objects stay active.
        if (Gate* gate = go->GetComponent<Gate>()) SetActive(gate->GateOpening, false);
    });
}

void Gate::TryAutoUnlockGates() {
    TAMBLE_PATCH(void, "Tamble.Gate.TryAutoUnlockGates");
    const auto& game = Game::current();
    HeroData* hero = Game::curHeroData();
    if (!game) return;
    Room* cur = game->curRoom();
    WalkGates([&](engine::GameObject* go, Direction d) {
        Gate* gate = go->GetComponent<Gate>();
        if (!DoorShown(*game, cur, gate, d)) return;
        std::shared_ptr<Room> dest = gate ? gate->destRoom() : nullptr;
        // Needs an ability count above zero and a locked shop or treasure room. A hidden room is
        // left out, so its wall still has to be blown up.
        if (!dest || !dest->locked || !hero || hero->abilityOfOpenGreenCrystalGate <= 0 || !IsShopOrTreasure(dest.get()))
            return;
        dest->TryToUnlock(true);
        // While the doors are not shown yet the opening can wait: ShowGates will switch it on,
        // since the room is unlocked by then.
        if (cur && cur->IsGateShowed()) SetActive(gate->GateOpening, true);
    });
}

bool Gate::CheckColliderPower(engine::Collider* collider) {
    TAMBLE_PATCH(bool, "Tamble.Gate.CheckColliderPower", collider);
    framework::AvatarBase* hero = framework::AvatarBase::mainAvatar.get();
    // Compares the collider's own object, so a collider on a child of the hero does not count.
    return hero && collider && collider->gameObject() == hero->gameObject();
}

void Gate::Teleport() {
    TAMBLE_PATCH(void, "Tamble.Gate.Teleport", this);
    // Stored before ChangeRoom, so code that runs during the change already sees the new side.
    lastTeleportDir = dir;
    if (const auto& game = Game::current()) game->ChangeRoom(teleportPos);
}

void Gate::OnTriggerEnter(engine::Collider* other) {
    TAMBLE_PATCH(void, "Tamble.Gate.OnTriggerEnter", this, other);
    if (GameStateManager::SwitchInProgress() || !enabled() || !CheckColliderPower(other)) return;
    const auto& game = Game::current();
    Room* cur = game ? game->curRoom() : nullptr;
    if (!cur || !RoomReleasesHero(*cur) || cur->Busy() || HeroDead() || HeroBusy(true)) return;
    // Being passed is not enough in this kind of room: the doors hold while enemies are left in
    // its list.
    if (cur->sceneType() == Room::SCENE_TYPE_HOT_WAX && !cur->enemyDataList.empty()) return;
    std::shared_ptr<Room> dest = destRoom();
    if (!dest) return;
    // Decided before the lock is looked at, so challenge rooms follow the health rules and bring
    // no unlock question.
    if (dest->sceneType() == Room::SCENE_TYPE_CHALLENGE || dest->sceneType() == Room::SCENE_TYPE_BOSS_CHALLENGE) {
        ToChallengeRoom();
        return;
    }
    if (!dest->locked) {
        Teleport();
        return;
    }
    if (!IsShopOrTreasure(dest.get())) return;  // the hidden room behind its wall
    std::string text = Localized("开启传送门需要消耗1个{0}，是否开启？");
    const std::string icon = ItemUi::Get().ItemIconText(Table::ITEM_TYPE_GREEN_CRYSTAL, 50);
    // Puts the crystal's icon text in place of the three characters {0}; a translation without
    // them is shown as it is.
    if (size_t at = text.find("{0}"); at != std::string::npos) text.replace(at, 3, icon);
    // The answer comes later, perhaps after the door is gone, so the callback holds a Ref it can
    // test instead of a bare this.
    engine::Ref<Gate> self = this;
    DungeonDialogs::Get().Confirm(text, [self] {
        if (!self || Room::CurRoomBusy()) return;
        std::shared_ptr<Room> room = self->destRoom();
        // The unlock is tried only now, after OK. If it fails, there is no achievement and no
        // teleport, and the opening stays as it was.
        if (!room || !room->TryToUnlock(false)) return;
        SetActive(self->GateOpening, true);
        HeroServices::Achievement(kUseGreenCrystalOpenDoor, 1);
        self->Teleport();
    });
}

void Gate::OnTriggerExit(engine::Collider* other) {
    TAMBLE_PATCH(void, "Tamble.Gate.OnTriggerExit", this, other);
    // Stepping away takes the question back, so it cannot be answered from elsewhere in the room.
    if (CheckColliderPower(other)) DungeonDialogs::Get().HideConfirm();
}

void Gate::ToChallengeRoom() {
    TAMBLE_PATCH(void, "Tamble.Gate.ToChallengeRoom", this);
    std::shared_ptr<Room> dest = destRoom();
    HeroData* hero = Game::curHeroData();
    if (!dest || !hero || !hero->hp()) return;
    // A room already beaten sets no health condition for coming back.
    if (dest->passed) {
        Teleport();
        return;
    }
    const framework::FluidStat& hp = *hero->hp();
    if (dest->sceneType() == Room::SCENE_TYPE_CHALLENGE) {
        // Full red hearts: hearts carry no bonuses, so the base is the maximum.
        if (hp.Current() == hp.Base())
            Teleport();
        else
            HeroServices::ShowTip(Localized("满[HX]才可进"), 1.5f);
        return;
    }
    // The boss challenge wants a weak hero: health 2 brings the question, 3 brings the refusal
    // tip.
    if (hp.Current() < 3) {
        engine::Ref<Gate> self = this;
        DungeonDialogs::Get().Confirm(Localized("房间极度危险，是否进入？"), [self] {
            if (self) self->Teleport();
        });
    } else {
        HeroServices::ShowTip(Localized("不多于一颗[HX]才可进"), 1.5f);
    }
}

void Gate::GateBlockExplode() {
    TAMBLE_PATCH(void, "Tamble.Gate.GateBlockExplode", this);
    const auto& game = Game::current();
    Room* cur = game ? game->curRoom() : nullptr;
    std::shared_ptr<Room> dest = destRoom();
    if (dest && dest->sceneType() == Room::SCENE_TYPE_HIDE) {
        dest->locked = false;
        // If the current room is not passed yet, the opening stays as it is; a later ShowGates
        // finds the room unlocked and switches it on.
        if (cur && cur->passed) SetActive(GateOpening, true);
        HeroServices::Achievement(kFindHideRoom, 1);
        // False redraws the whole map, since the room just found lies outside the current cell.
        DungeonWindows::Get().RefreshMap(false);
    } else {
        for (const char* name : {"Shadow", "Normal"})
            if (engine::GameObject* c = Child(name)) c->SetActive(false);
    }
    // Gone for good: the wall does not come back on the next visit.
    if (cur) std::erase(cur->blockGateList, dir.Offset());
}

void GateToNextChapter::Visit(engine::FieldVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.GateToNextChapter.Visit", this, v);
    // Start chooses the static slot by this value, so it has to be filled in before then.
    v.Visit("GateId", GateId);
}

void GateToNextChapter::Start() {
    TAMBLE_PATCH(void, "Tamble.GateToNextChapter.Start", this);
    // Id 0 takes the first slot and every other id the second; a later portal with the same choice
    // replaces the earlier one.
    if (GateId == 0)
        instance = this;
    else
        instance2 = this;
}

void GateToNextChapter::OnTriggerEnter(engine::Collider* other) {
    TAMBLE_PATCH(void, "Tamble.GateToNextChapter.OnTriggerEnter", this, other);
    if (!enabled() || !Gate::CheckColliderPower(other) || HeroDead() || HeroBusy(false) || Room::CurRoomBusy()) return;
    const auto& game = Game::current();
    // Only picks the wording of the question. Chapter index 0 keeps the ordinary text even if it
    // counts as the last chapter.
    const bool last = game && game->curChapterIndex != 0 && game->IsNowLastChapter();
    // Copied, so the callback does not need the portal to exist when the answer comes.
    const int32_t gateId = GateId;
    DungeonDialogs::Get().Confirm(Localized(last ? "咦？这就是出口了？" : "进入传送门？"), [gateId] {
        // The hero may have died, or a machine play begun, while the dialog was up.
        if (HeroDead() || Room::CurRoomBusy()) return;
        // Set before the switch, so the new state finds the gate id when it starts.
        ChangeChapterState::Instance()->enterGateId = gateId;
        SceneManager::ToChangeChapterState();
    });
}

void GateToNextChapter::OnTriggerExit(engine::Collider* other) {
    TAMBLE_PATCH(void, "Tamble.GateToNextChapter.OnTriggerExit", this, other);
    if (Gate::CheckColliderPower(other)) DungeonDialogs::Get().HideConfirm();
}

void GateToDungeon::OnTriggerEnter(engine::Collider* other) {
    TAMBLE_PATCH(void, "Tamble.GateToDungeon.OnTriggerEnter", this, other);
    if (!enabled() || !Gate::CheckColliderPower(other)) return;
    // Opens the hero window straight away: no question, and no test for a busy hero.
    DungeonWindows::Get().ShowFight();
}

void GateToDungeon::OnTriggerExit(engine::Collider* other) {
    TAMBLE_PATCH(void, "Tamble.GateToDungeon.OnTriggerExit", this, other);
    if (Gate::CheckColliderPower(other)) DungeonDialogs::Get().HideConfirm();
}

}  // namespace Tamble
