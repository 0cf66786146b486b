#pragma once

#include <glm/vec3.hpp>

#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/script/PatchSlot.h"
#include "framework/avatar/AvatarBase.h"
#include "monsters/HazardData.h"

namespace framework {
class SkillInfo;
}

namespace Tamble {

// A rolling snowball on the hero's side: its model's skill moves and hits, and it goes when the
// skill's life time has run out.
class SnowBallAvatar : public framework::AvatarBase {
public:
    static constexpr float kLifeTime = 4.f;

    static SnowBallAvatar* Create(glm::vec3 pos, framework::AvatarBase* creator);

    framework::AvatarBase* creator() const {
        TAMBLE_PATCH(framework::AvatarBase*, "Tamble.SnowBallAvatar.creator", this);
        return creator_.get();
    }
    framework::SkillInfo* skillInfo() const {
        TAMBLE_PATCH(framework::SkillInfo*, "Tamble.SnowBallAvatar.skillInfo", this);
        return skillInfo_.get();
    }
    // The opening routine again.
    void BeginSkill();

    void Awake() override;
    void OnDestroy() override;
    bool Movable() const override {
        TAMBLE_PATCH(bool, "Tamble.SnowBallAvatar.Movable", this);
        return false;
    }
    void SetLookAt(float /*dir*/) override { TAMBLE_PATCH(void, "Tamble.SnowBallAvatar.SetLookAt", this); }

private:
    void OnModelLoaded(const engine::Template* tpl);
    engine::Routine Opening();

    engine::Ref<framework::AvatarBase> creator_;
    engine::Ref<framework::SkillInfo> skillInfo_;
    std::unique_ptr<SnowBallData> data_;
};

}  // namespace Tamble
