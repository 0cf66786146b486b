#pragma once

#include <cstdint>
#include <deque>
#include <glm/vec3.hpp>

#include "engine/physics/Physics.h"
#include "engine/script/PatchSlot.h"
#include "monsters/Monster.h"

namespace framework {
class PlayerStateManager;
enum class PlayerState : int32_t;
}  // namespace framework

namespace Tamble {

// A monster that, while it uses a skill, flies straight at its foe and bounces off whatever it hits.
class PingPangAvatar : public CheckCollision {
public:
    // The collision is kept as its first contact: a collision holds colliders that may go.
    struct DrawInfo {
        glm::vec3 point{0.f}, normal{0.f};
        glm::vec3 addtionVeloccity{0.f};
        glm::vec3 lastVecdir{0.f};
    };

    float speed = 4.f;
    bool bulletTime = false;
    glm::vec3 lastVecDir{0.f};
    glm::vec3 curVecDir{0.f};
    bool isCollision = false;
    int startFrame = 0;
    std::deque<DrawInfo> listDrawInfo;  // the last three bounces

    void SetBNeedCalcReflect(bool v) override;
    void OnCheckCollision(const engine::Collision& collision) override;
    void OnStateChange(framework::PlayerStateManager* psm, framework::PlayerState type);
    void OnGenerateReflect(const engine::Collision& collision);

    void Awake() override;
    void OnDestroy() override;
    void FixedUpdate() override;
    void Visit(engine::FieldVisitor& visitor) override;

    // r = v − 2 (v · n) n with v and n flattened to the floor; n keeps its shortened length.
    static glm::vec3 Reflect(const glm::vec3& velocity, const glm::vec3& normal);

private:
    glm::vec3 Velocity() const;
    void SetVelocity(const glm::vec3& v);
};

}  // namespace Tamble
