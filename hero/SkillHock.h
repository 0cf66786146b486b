#pragma once

#include <glm/vec3.hpp>
#include <string>
#include <vector>

#include "engine/core/FieldVisitor.h"
#include "engine/core/MonoBehaviour.h"
#include "engine/core/Ref.h"
#include "engine/script/PatchSlot.h"

namespace engine {
class Transform;
}  // namespace engine
namespace framework {
class AvatarBase;
class HitBoxGroup;
}  // namespace framework

namespace Tamble {

// A hook thrown at the foe, drawn as a bolt from the caster to its end; the skill's timeline drives
// its phases by name (extend, wait, back).
class SkillHock : public engine::MonoBehaviour {
public:
    enum class HockState { HOCK_NONE = 0, HOCK_IDLE = 1, HOCK_EXTEND = 2, HOCK_WAIT = 3, HOCK_BACK = 4 };
    // Across the floor at most this far off the caster's facing axis (about 58 degrees).
    static constexpr float kMaxSlope = 1.6f;

    HockState hockState = HockState::HOCK_NONE;
    std::string boneName;
    std::string targetBoneName;
    float radius = 10.f;
    engine::GameObjectRef StartFx, endFx;
    engine::Ref<framework::AvatarBase> avatar;
    float speed = 1.f;
    glm::vec3 dir{0.f};
    engine::Ref<engine::GameObject> endGo;
    engine::Ref<engine::Transform> cEndTransform;
    engine::Ref<engine::GameObject> targetGo;
    engine::Ref<engine::GameObject> startFxGo;
    float hurtRecoverTime = 0.f;
    glm::vec3 targetPos{0.f};
    engine::Ref<engine::GameObject> skillGo;

    void HockExtend();
    void HockWait();
    void HockBack();

    void Awake() override;
    void Update() override;
    void FixedUpdate() override;
    void OnDestroy() override;
    void Visit(engine::FieldVisitor& v) override;

private:
    bool Prepare();
    void MakeStrike();
    engine::Ref<framework::HitBoxGroup> strike_;
    // The effect objects of earlier throws, released with the component like the last throw's.
    std::vector<engine::Ref<engine::GameObject>> earlier_;
};

}  // namespace Tamble
