#pragma once

#include <glm/vec3.hpp>
#include <string>

#include "engine/core/MonoBehaviour.h"
#include "engine/core/Ref.h"
#include "engine/input/Input.h"
#include "engine/script/PatchSlot.h"
#include "framework/avatar/AvatarTypes.h"

namespace framework {
class PlayerStateManager;
}

namespace Tamble {

// Turns the player's input into actions of the hero's state machine: walking and running from the
// stick or the keyboard axes, the normal attack and the pick-up from J, and named skills cast
// against stamina. One controller lives at a time, of the held weapon's class.
//
// Input seam: the HUD's buttons call KeyDown/KeyUp with J, K and LeftShift; the keyboard does the same
// through this component while the player may steer. The stick comes in through HudLink::stick().
class HeroControllerBase : public engine::MonoBehaviour {
public:
    static engine::Ref<HeroControllerBase> instance;

    static constexpr engine::KeyCode kAttackKey = engine::KeyCode::J;
    static constexpr engine::KeyCode kHeavyAttackKey = engine::KeyCode::K;
    static constexpr engine::KeyCode kDodgeKey = engine::KeyCode::LeftShift;
    // Stands for the hard press of a pressure-sensitive screen: held, the hero runs at any stick length.
    static constexpr engine::KeyCode kHardPressKey = engine::KeyCode::L;

    bool key_J_Pressed = false;
    float pressStartTime = 0.f;
    int clickCount = 0;
    float doubleClickInterval = 0.35f;

    // To the live controller; nothing without one.
    static void KeyDown(engine::KeyCode key);
    static void KeyUp(engine::KeyCode key);

    // The hero's state machine, found once the main avatar exists.
    framework::PlayerStateManager* psm();
    // Casts the named skill slot when the stamina allows; false (and no stamina spent) otherwise.
    bool UseSkill(const std::string& skillName, const std::string& breakableSkillName = "");
    // The wanted move in stick units (x, 0, z).
    glm::vec3 move_dir();
    // A hard press on a pressure-sensitive screen.
    bool Trigger3DTouch() const;

    void Awake() override;
    void OnDestroy() override;
    void Update() override;

protected:
    virtual void OnKeyDown(engine::KeyCode key);
    virtual void OnKeyUp(engine::KeyCode key);
    virtual void UpdateMovingInput();
    virtual void UpdateSkillInput() {
        TAMBLE_PATCH(void, "Tamble.HeroControllerBase.UpdateSkillInput", this);
    }
    virtual void OnChangeState(framework::PlayerStateManager* /*psm*/, framework::PlayerState /*state*/) {
        TAMBLE_PATCH(void, "Tamble.HeroControllerBase.OnChangeState", this);
    }

    // Talent nodes: held when the player owns the node, unlocked when held with an effect above 0;
    // the effect counts 0 when not held.
    static bool TalentHeld(int nodeId);
    static bool TalentUnlocked(int nodeId);
    static int TalentEffect(int nodeId);
    // The HUD's stamina bar: CanUse (false also when there is no bar) and ReduceStrength.
    static bool StrengthCanUse(float cost);
    static void ReduceStrength(float cost);
    // "体力不足 !", fading at once.
    static void ShowLackStrengthTip();

private:
    void ReadKeyboard();

    engine::Ref<framework::PlayerStateManager> psm_;
    // Whether each of the three keys (attack, heavy attack, dodge) was held, by key or controller
    // button, at the last read.
    bool keyHeld_[3] = {false, false, false};
};

}  // namespace Tamble
