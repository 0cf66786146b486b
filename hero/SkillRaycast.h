#pragma once

#include <cstdint>
#include <glm/vec3.hpp>

#include "engine/core/FieldVisitor.h"
#include "engine/core/MonoBehaviour.h"
#include "engine/core/Ref.h"
#include "engine/physics/Physics.h"
#include "engine/script/PatchSlot.h"

namespace engine {
class BoxCollider;
class Transform;
}  // namespace engine
namespace framework {
class SkillInfo;
}  // namespace framework

namespace Tamble {

// A beam from the skill object toward its far end that stops at the first obstacle; the hit box and
// the effect are stretched to match.
class SkillRaycast : public engine::MonoBehaviour {
public:
    // The beam effect's length per unit of its local y scale is 1 / this.
    static constexpr float kFxScalePerUnit = 0.16811533f;

    engine::GameObjectRef Fx;
    engine::GameObjectRef TargetGo;
    glm::vec3 rotation{0.f};
    glm::vec3 dir{0.f};
    engine::RaycastHit hitInfo;
    engine::Ref<engine::Transform> lastGo;
    engine::Ref<engine::BoxCollider> boxCollider;
    engine::Ref<framework::SkillInfo> skillInfo;
    std::uint32_t mask = 0;
    bool begion = false;
    glm::vec3 TargetPost{0.f};
    engine::Ref<engine::GameObject> fxGo;

    void Awake() override;
    void Update() override;
    void OnDestroy() override;
    void Visit(engine::FieldVisitor& v) override;

private:
    void OnBegin();
    void Fit(engine::Transform* t);
};

}  // namespace Tamble
