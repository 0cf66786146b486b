#pragma once

#include <glm/vec3.hpp>
#include <string>

#include "engine/core/MonoBehaviour.h"
#include "engine/core/Ref.h"

namespace framework {
class AvatarBase;
class SkillInfo;
}  // namespace framework

namespace Tamble {

// Steers the caster toward its foe during a window of its skill through the model's extra velocity.
class SkillFollowToTarget : public engine::MonoBehaviour {
public:
    float followStartTime = 0.f;
    float followEndTime = 0.f;
    glm::vec3 addVeloccity{0.f};
    float curTime = 0.f;
    engine::Ref<framework::SkillInfo> skillInfo;
    engine::Ref<framework::AvatarBase> avatar;
    engine::Ref<engine::GameObject> targetGo;
    bool bulletTime = false;
    bool bBegin = false;
    bool windowShut = false;  // the extra velocity was zeroed at the window's end

    void Awake() override;
    void Update() override;
    void OnDestroy() override;
    void Visit(engine::FieldVisitor& v) override;

protected:
    virtual void UpdateVeloccity();

private:
    void OnBegin();
};

// Carries the caster in a straight line onto where its foe stood, over a time its timeline gives.
class SkillJump : public engine::MonoBehaviour {
public:
    glm::vec3 speed{0.f};
    engine::Ref<engine::GameObject> target;
    engine::Ref<framework::AvatarBase> _avatarBase;
    float totalTime = -1.f;
    float curTime = 0.f;

    // Called by an animation event of the skill with the jump's seconds.
    void Move(float time);

    void Awake() override;
    void Start() override;
    void Update() override;
};

// Plays an animation on one part of the caster's body when the skill begins.
class PlayBodyPartAnimation : public engine::MonoBehaviour {
public:
    std::string boneName;
    std::string animationName;
    engine::Ref<framework::SkillInfo> skillInfo;

    void Awake() override;
    void OnDestroy() override;
    void Visit(engine::FieldVisitor& v) override;
};

// The first object tagged as the foe of `caster` ("TagEnemy" for a "TagFriend" caster, else "TagFriend").
engine::GameObject* FoeOf(const framework::AvatarBase* caster);

}  // namespace Tamble
