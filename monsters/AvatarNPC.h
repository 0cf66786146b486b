#pragma once

#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/Routine.h"
#include "engine/script/PatchSlot.h"
#include "framework/avatar/AvatarBase.h"

namespace Tamble {

// The avatar base of monsters, the pet and tentacles: its model under itself, its walking and running
// speeds, and its skills loaded one by one from the bundle named after its model at the first frame.
// An NPC is ready for its tree only after onAllSkillLoaded.
class AvatarNPC : public framework::AvatarBase {
public:
    float moveSpeedX = 1.7f;
    float runSpeedX = 2.8f;
    // Tree assets a room may put on the creature instead of the template's own.
    std::vector<std::string> externalBehaviors;
    bool IgnoreDamageLevelLessThanThree = true;
    float ShadowScale = 1.f;
    int skillDamageLev = 0;
    engine::Event<> onAllSkillLoaded;
    // An inactive child of the template the model is copied from; its name names the skill bundle.
    engine::GameObjectRef modelTemplateObject;

    float MoveSpeedX() const {
        TAMBLE_PATCH(float, "Tamble.AvatarNPC.MoveSpeedX", this);
        return moveSpeedX;
    }
    float RunSpeedX() const {
        TAMBLE_PATCH(float, "Tamble.AvatarNPC.RunSpeedX", this);
        return runSpeedX;
    }
    // The model template's name ("m_slime"), the skills' bundle is "skill/" + this.
    const std::string& modelTemplateName() const {
        TAMBLE_PATCH(const std::string&, "Tamble.AvatarNPC.modelTemplateName", this);
        return modelName_;
    }
    bool allSkillLoaded() const {
        TAMBLE_PATCH(bool, "Tamble.AvatarNPC.allSkillLoaded", this);
        return allSkillLoaded_;
    }

    void Awake() override;
    void Start() override;
    void Visit(engine::FieldVisitor& visitor) override;

    // Run before the first frame: idle, the skills, then the shadow.
    virtual engine::Routine FirstFrame();
    virtual void LoadAI();

protected:
    engine::Routine LoadAllSkills();
    engine::Routine LoadOneSkill(framework::SkillLevInfo s);

private:
    std::string modelName_;
    bool allSkillLoaded_ = false;
};

}  // namespace Tamble
