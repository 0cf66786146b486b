#pragma once

#include <string>

#include "engine/core/MonoBehaviour.h"
#include "engine/core/Ref.h"
#include "engine/physics/Physics.h"
#include "engine/script/PatchSlot.h"
#include "framework/avatar/AvatarBase.h"
#include "hero/SkillDelay.h"

namespace Tamble {

// Drifts after the nearest creature (the hero or a monster of the room), a fixed step per axis.
class ItemFollow : public engine::MonoBehaviour {
public:
    engine::Ref<framework::AvatarBase> targeAvatar;
    float Radius = 1.5f;
    float speedX = 0.05f;
    float speedZ = 0.05f;
    float delTime = 0.5f;
    float curDelTime = 0.f;

    void FixedUpdate() override;
    void Visit(engine::FieldVisitor& v) override;

private:
    void Choose();
    engine::Ref<engine::Transform> target_;
};

// Turns a bone of the caster towards its foe while the skill runs, at most `delAngle` a frame.
class GazeToTarget : public SkillDelay {
public:
    std::string GazeName;
    float delAngle_X = 0.5f;
    float delAngle_Y = 0.5f;
    bool start = false;
    engine::Ref<engine::GameObject> target;
    engine::Ref<engine::Transform> Root;

    void Update() override;
    void Visit(engine::FieldVisitor& v) override;

protected:
    void OnDelayOver() override;
    void OnSkillDestroy() override;
};

// Plays the sounds named in one text, split at "|" (animation events call it).
class GuideSoundFxCtr : public engine::MonoBehaviour {
public:
    void PlaySoundFx(std::string soundNames);
};

// Logs continuing collisions for debugging (developer builds only).
class CollissionTest : public engine::MonoBehaviour {
public:
    void OnCollisionStay(const engine::Collision& collision) override;
};

}  // namespace Tamble
