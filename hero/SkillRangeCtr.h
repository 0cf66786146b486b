#pragma once

#include <glm/vec3.hpp>

#include "engine/core/Color.h"
#include "engine/core/MonoBehaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace engine {
class BoxCollider;
}
namespace framework {
class SkillInfo;
}

namespace Tamble {

class SkillRange;

// Base of the boss components that lay ground markers under their skill's hit boxes when it begins.
class SkillRangeCtr : public engine::MonoBehaviour {
public:
    float delay = 0.1f;
    glm::vec3 offset{0.f};
    float life = 0.f;
    engine::Ref<framework::SkillInfo> skillInfo;
    engine::Ref<SkillRange> skillRange;

    void Awake() override;
    void OnDestroy() override;
    void Visit(engine::FieldVisitor& v) override;

    // A marker hung under `box`: its footprint, lowered by the box's local height, moving with it.
    static SkillRange* MarkBox(engine::BoxCollider* box, glm::vec3 startPos, const engine::Color* color);

protected:
    virtual void ShowRange() = 0;

private:
    void OnBegin();
    void Show();
    engine::Routine IE_WaitDlay();
    engine::Routine IE_WaitLife();
};

// Marks the box of its direct child "HitBox".
class SkillRangeCtr_boss08_S02 : public SkillRangeCtr {
protected:
    void ShowRange() override;
};

// Marks every box collider on its object and its active children; the last marker is the held one.
class SkillRangeCtr_boss10_S01 : public SkillRangeCtr {
public:
    engine::Color RangeColor{0.f, 0.f, 0.f, 0.f};
    void Visit(engine::FieldVisitor& v) override;

protected:
    void ShowRange() override;
};

}  // namespace Tamble
