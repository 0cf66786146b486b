#pragma once

#include <glm/vec3.hpp>

#include "engine/core/FieldVisitor.h"
#include "engine/core/Ref.h"
#include "engine/tween/Tween.h"
#include "hero/SkillDelay.h"

namespace engine {
struct Collision;
}

namespace Tamble {

class SkillRange;

// A dash toward the caster's foe: marked on the floor at the begin, run when the delay is over, cut
// short by the first collision of the caster's body.
class SkillDash : public SkillDelay {
public:
    engine::GameObjectRef fxDash;
    float m_MoveDis = 1.f;
    engine::Ref<SkillRange> skillRange;
    engine::TweenPtr tweener;
    glm::vec3 tarPos{0.f};
    bool beginDash = false;
    bool bulletTime = false;

    // Dashes across the screen (along z) reach up to 2.5 times as far as along x.
    static float StretchFactor(const glm::vec3& dir);

    void LateUpdate() override;
    void Visit(engine::FieldVisitor& v) override;

protected:
    void OnSkillBegin() override;
    void OnDelayOver() override;
    void OnSkillDestroy() override;

private:
    void DeleteMarker();
    void OnCollide();
    bool hasTarget_ = false;
};

}  // namespace Tamble
