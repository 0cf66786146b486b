/*
 * Polls the attack, heavy attack and dodge keys and the move direction, and writes the result into
 * the hero's state machine as flags, a direction and skill casts. Key events from the HUD and from
 * ReadKeyboard meet in the static KeyDown and KeyUp, which pass them to the live instance, where a
 * weapon's subclass can override the handlers. psm() finds the machine on demand and hooks
 * OnChangeState to it, so the methods here tolerate its absence. UseSkill joins three sources: the
 * machine's skill list, the cost in SkillBase's dictionary and the HUD's stamina bar.
 */
#include "hero/HeroControllerBase.h"

#include <glm/geometric.hpp>

#include "app/CharLevelData.h"
#include "app/Game.h"
#include "app/HotInput.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/ResetRegistry.h"
#include "engine/core/Time.h"
#include "engine/script/PatchSlot.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/avatar/Model.h"
#include "framework/avatar/PlayerStateManager.h"
#include "framework/avatar/SkillInfo.h"
#include "hero/HeroHooks.h"
#include "hero/HeroServices.h"
#include "hero/SkillBase.h"
#include "items/ItemBase.h"
#include "tables/QNLocalize.h"

namespace Tamble {

engine::Ref<HeroControllerBase> HeroControllerBase::instance;
// The static reference would outlive a reset of the game's state, so a registered reset clears it
// as well as OnDestroy.
TAMBLE_REGISTER_RESET("hero.controller", [] { HeroControllerBase::instance.reset(); });

namespace {

// States in which a wanted move counts. In a state not listed, UpdateMovingInput clears isMoving
// and run even with the stick held.
bool CanMoveIn(framework::PlayerState s) {
    using framework::PlayerState;
    switch (s) {
        case PlayerState::Idle:
        case PlayerState::Walk:
        case PlayerState::Run:
        case PlayerState::Skill:
        case PlayerState::SkillReset:
        case PlayerState::Attack:
        case PlayerState::AttackWait:
        case PlayerState::AttackReset:
        case PlayerState::Hurt:
        case PlayerState::HurtReset:
        case PlayerState::StandUp:
        case PlayerState::Dodge:
            return true;
        default:
            return false;
    }
}

}  // namespace

void HeroControllerBase::KeyDown(engine::KeyCode key) {
    TAMBLE_PATCH(void, "Tamble.HeroControllerBase.KeyDown", key);
    if (instance) instance->OnKeyDown(key);
}

void HeroControllerBase::KeyUp(engine::KeyCode key) {
    TAMBLE_PATCH(void, "Tamble.HeroControllerBase.KeyUp", key);
    if (instance) instance->OnKeyUp(key);
}

void HeroControllerBase::Awake() {
    TAMBLE_PATCH(void, "Tamble.HeroControllerBase.Awake", this);
    // The controller that woke last takes over the key events.
    instance = this;
}

void HeroControllerBase::OnDestroy() {
    TAMBLE_PATCH(void, "Tamble.HeroControllerBase.OnDestroy", this);
    // The subscribed callback captures this, so it must go before the object does.
    if (psm_) psm_->onChangeState.Remove(this, "OnChangeState");
    // If a new controller woke before the old one is destroyed, instance already points to the new
    // one and must be left alone.
    if (instance.get() == this) instance.reset();
}

// Looks the machine up again on every call while psm_ is empty, so callers must accept null until
// the main avatar exists. Finding it also subscribes this controller to state changes.
framework::PlayerStateManager* HeroControllerBase::psm() {
    TAMBLE_PATCH(framework::PlayerStateManager*, "Tamble.HeroControllerBase.psm", this);
    if (!psm_ && framework::AvatarBase::mainAvatar) {
        psm_ = framework::AvatarBase::mainAvatar->Psm();
        if (psm_) {
            // Removing first keeps a single subscription under this owner and name, otherwise one
            // state change could run OnChangeState twice.
            psm_->onChangeState.Remove(this, "OnChangeState");
            psm_->onChangeState.Add(
                this, "OnChangeState",
                [this](framework::PlayerStateManager* m, framework::PlayerState s) { OnChangeState(m, s); });
        }
    }
    return psm_.get();
}

void HeroControllerBase::Update() {
    TAMBLE_PATCH(void, "Tamble.HeroControllerBase.Update", this);
    framework::PlayerStateManager* m = psm();
    if (!m) return;
    // Keys are read first, so the movement and skill steps see this frame's presses. Without
    // control the keys are not read at all: one let go meanwhile gives its KeyUp on the first read
    // after control returns.
    if (HeroHooks::CanControl()) {
        ReadKeyboard();
        UpdateMovingInput();
        UpdateSkillInput();
    } else {
        m->attackPress = false;
        m->isMoving = false;
    }
}

// The keyboard and a game controller press the same keys as the HUD's buttons. Presses are the edges of
// the held state: GetKeyDown never sees a controller button.
void HeroControllerBase::ReadKeyboard() {
    TAMBLE_PATCH(void, "Tamble.HeroControllerBase.ReadKeyboard", this);
    // The order must match keyHeld_, whose entries are indexed by the same i.
    const engine::KeyCode keys[3] = {kAttackKey, kHeavyAttackKey, kDodgeKey};
    for (int i = 0; i < 3; ++i) {
        const bool held = HotInput::GetKey(keys[i]);
        if (held == keyHeld_[i]) continue;
        keyHeld_[i] = held;
        if (held)
            KeyDown(keys[i]);
        else
            KeyUp(keys[i]);
    }
}

void HeroControllerBase::OnKeyDown(engine::KeyCode key) {
    TAMBLE_PATCH(void, "Tamble.HeroControllerBase.OnKeyDown", this, key);
    if (key != kAttackKey) return;
    // Set before the machine is looked up, so the held state of J stays right even without one.
    key_J_Pressed = true;
    framework::PlayerStateManager* m = psm();
    if (!m) return;
    const framework::PlayerState s = m->CurStateType();
    const bool canPick = s == framework::PlayerState::Run || s == framework::PlayerState::Walk ||
                         s == framework::PlayerState::Idle;
    // The pick-up is tried just while standing, walking or running, and does not replace the
    // attack: attackPress is set either way.
    if (canPick) ItemBase::PickUpTouchedItem();
    m->attackPress = true;
}

void HeroControllerBase::OnKeyUp(engine::KeyCode key) {
    TAMBLE_PATCH(void, "Tamble.HeroControllerBase.OnKeyUp", this, key);
    if (key == kAttackKey) key_J_Pressed = false;
}

// A frozen model gives no move at all. Otherwise a stick that is off centre wins, and the axes
// serve when there is no stick or it rests at zero.
glm::vec3 HeroControllerBase::move_dir() {
    TAMBLE_PATCH(glm::vec3, "Tamble.HeroControllerBase.move_dir", this);
    framework::PlayerStateManager* m = psm();
    if (m && m->CurModel() && m->CurModel()->Freeze()) return glm::vec3(0.f);
    if (IMoveStick* stick = HudLink::stick()) {
        const glm::vec3 dir = stick->move_dir();
        if (dir != glm::vec3(0.f)) return dir;
    }
    // The axes are scaled past walkRadius so that a full press runs. With a walkRadius of 50, axis
    // 1 gives length 60 and runs, while axis 0.5 gives 30 and walks.
    const float reach = HeroHooks::walkRadius + 10.f;
    return {HotInput::GetAxis("Horizontal") * reach, 0.f, HotInput::GetAxis("Vertical") * reach};
}

bool HeroControllerBase::Trigger3DTouch() const {
    TAMBLE_PATCH(bool, "Tamble.HeroControllerBase.Trigger3DTouch", this);
    // No touch pressure reaches the game on the desktop: the hard press is the run key held.
    return HotInput::GetKey(kHardPressKey);
}

void HeroControllerBase::UpdateMovingInput() {
    TAMBLE_PATCH(void, "Tamble.HeroControllerBase.UpdateMovingInput", this);
    framework::PlayerStateManager* m = psm();
    if (!m) return;
    const float now = engine::Time::time();
    // The window counts from the start of the last push. With 0.35 s, pushes at 1.0 and 1.2 make
    // two clicks and a run; a second push at 1.4 is 0.4 s late, so the count restarts at one and
    // the hero walks.
    if (now - pressStartTime > doubleClickInterval) clickCount = 0;
    const glm::vec3 d = move_dir();
    // Passed on before the state check, so the machine learns the wanted direction even in a state
    // that does not allow moving.
    if (d != glm::vec3(0.f)) m->SetDir(d);
    if (d == glm::vec3(0.f) || !CanMoveIn(m->CurStateType())) {
        m->isMoving = false;
        m->run = false;
        return;
    }
    // Nothing below sets run back to false, so a run goes on when the stick is eased to walking
    // length and ends once the move stops.
    if (glm::length(d) > HeroHooks::walkRadius || Trigger3DTouch()) m->run = true;
    // isMoving still holds last frame's value here, which marks the start of a push. Setting it
    // earlier would keep clicks from being counted.
    if (!m->isMoving) {
        pressStartTime = now;
        if (++clickCount >= 2) {
            clickCount = 0;
            m->run = true;
        }
    }
    m->isMoving = true;
}

// Checks the stamina, casts, and pays last, so a cast the machine refuses costs nothing: at cost
// 30 the bar is untouched when TryUseSkill answers false. The name must match the game object of a
// skill in the machine's list, and the first match is taken.
bool HeroControllerBase::UseSkill(const std::string& skillName, const std::string& breakableSkillName) {
    TAMBLE_PATCH(bool, "Tamble.HeroControllerBase.UseSkill", this, skillName, breakableSkillName);
    framework::PlayerStateManager* m = psm();
    if (!m) return false;
    framework::SkillInfo* info = nullptr;
    for (const auto& c : m->skillList)
        if (c.skillInfo && c.skillInfo->gameObject()->name == skillName) {
            info = c.skillInfo.get();
            break;
        }
    if (!info) return false;
    auto& dic = SkillBase::skillDic();
    auto it = dic.find(skillName);
    SkillBase* slot = it != dic.end() ? it->second.get() : nullptr;
    // A skill without an entry in the dictionary costs 0, but still needs a stamina bar to pass
    // StrengthCanUse.
    const float cost = slot ? static_cast<float>(slot->energyCost()) : 0.f;
    if (StrengthCanUse(cost)) {
        if (!m->TryUseSkill(info, true, true, breakableSkillName)) return false;
        ReduceStrength(cost);
        return true;
    }
    // Reached when the stamina check fails, not when the machine refuses the cast.
    if (slot && slot->lackStrengthTip) ShowLackStrengthTip();
    return false;
}

bool HeroControllerBase::TalentHeld(int nodeId) {
    TAMBLE_PATCH(bool, "Tamble.HeroControllerBase.TalentHeld", nodeId);
    const auto& game = Game::current();
    return game && game->GetAttrNodeDataById(nodeId) != nullptr;
}

// Gives 0 without a current game too, so callers can use the result directly as a count or a
// limit.
int HeroControllerBase::TalentEffect(int nodeId) {
    TAMBLE_PATCH(int, "Tamble.HeroControllerBase.TalentEffect", nodeId);
    const auto& game = Game::current();
    const AttrNodeData* node = game ? game->GetAttrNodeDataById(nodeId) : nullptr;
    return node ? node->LevelEffect() : 0;
}

bool HeroControllerBase::TalentUnlocked(int nodeId) {
    TAMBLE_PATCH(bool, "Tamble.HeroControllerBase.TalentUnlocked", nodeId);
    return TalentHeld(nodeId) && TalentEffect(nodeId) > 0;
}

bool HeroControllerBase::StrengthCanUse(float cost) {
    TAMBLE_PATCH(bool, "Tamble.HeroControllerBase.StrengthCanUse", cost);
    // No stamina bar, no skill; CanUse shakes the bar when it answers false.
    IDungeonHud* hud = HudLink::hud();
    IStrength* bar = hud ? hud->strength() : nullptr;
    return bar && bar->CanUse(cost);
}

void HeroControllerBase::ReduceStrength(float cost) {
    TAMBLE_PATCH(void, "Tamble.HeroControllerBase.ReduceStrength", cost);
    IDungeonHud* hud = HudLink::hud();
    if (IStrength* bar = hud ? hud->strength() : nullptr) bar->ReduceStrength(cost);
}

void HeroControllerBase::ShowLackStrengthTip() {
    TAMBLE_PATCH(void, "Tamble.HeroControllerBase.ShowLackStrengthTip");
    HeroServices::ShowTip(QNLocalizeEx::Localize(std::string("体力不足 !")), 0.f);
}

}  // namespace Tamble
