#pragma once

// Casting a creature's skill by name through its state machine, as a tree's cast task does: for the
// tests and picture runners that stop the trees so that only they cast.
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/avatar/PlayerStateManager.h"
#include "framework/avatar/SkillInfo.h"

namespace skillcast {

// The caster's skill of that name, or null.
inline framework::SkillInfo* SkillOf(framework::AvatarBase* a, const std::string& name) {
    for (const auto& slot : a->PsmNoAdd()->skillList)
        if (slot.skillInfo && slot.skillInfo->gameObject()->name == name) return slot.skillInfo.get();
    return nullptr;
}

// Turns to the foe and casts; false when the skill is missing or the state machine refuses it.
inline bool Cast(framework::AvatarBase* caster, framework::AvatarBase* foe, const std::string& name) {
    framework::SkillInfo* skill = SkillOf(caster, name);
    if (!skill) return false;
    auto* psm = caster->PsmNoAdd();
    psm->SetDir(foe->transform()->position() - caster->transform()->position());
    return psm->TryUseSkill(skill, false, true, "");
}

// Casts as soon as the state machine takes it (a move the tree began before it stopped may still run),
// running one frame with `frame` between tries, at most `tries` times.
template <class Frame>
bool CastWhenReady(framework::AvatarBase* caster, framework::AvatarBase* foe, const std::string& name,
                   int tries, Frame frame) {
    for (int i = 0; i < tries; ++i) {
        if (Cast(caster, foe, name)) return true;
        frame();
    }
    return false;
}

}  // namespace skillcast
