#pragma once

#include <functional>
#include <glm/vec3.hpp>
#include <memory>

#include "engine/core/MonoBehaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/Template.h"

namespace engine {
class Rigidbody;
}

namespace framework {

// Moves a thrown object along the arc from its start to its target under a gravity, landing exactly on
// the target after the given time. The body is kinematic: it follows the curve and nothing pushes it.
class Ballistic : public engine::MonoBehaviour {
public:
    struct ShootFXInfo {
        std::shared_ptr<engine::Template> fxTemplate_fly;
        std::shared_ptr<engine::Template> fxTemplate_land;
        float fxRadius = 0.2f;
        bool fxBindCenter = true;
        float gravity = -50.f;
        bool canCollide = false;
        std::function<void()> onland;
        bool landDestoryRig = false;
    };

    static engine::GameObject* Shoot(engine::GameObject* go, const glm::vec3& startPos,
                                     const glm::vec3& targetPos, float timeToTarget,
                                     const ShootFXInfo& fxInfo);
    // The launch velocity that reaches `to` from `from` after `t` seconds under vertical gravity `g`.
    static glm::vec3 LaunchVelocity(const glm::vec3& from, const glm::vec3& to, float t, float g);
    // The point of that arc `elapsed` seconds after the launch.
    static glm::vec3 PointAt(const glm::vec3& from, const glm::vec3& v0, float g, double elapsed);

    bool landed() const { return landed_; }
    glm::vec3 launchVelocity() const { return v0_; }
    void FixedUpdate() override;

private:
    void Land();
    ShootFXInfo info_;
    glm::vec3 start_{0.f}, target_{0.f}, v0_{0.f};
    double flightTime_ = 0.0;
    double elapsed_ = 0.0;
    engine::Ref<engine::Rigidbody> rig_;
    engine::Ref<engine::GameObject> flyFx_, landFx_;
    bool flying_ = false;
    bool landed_ = false;
};

// A weapon asset: its model and the sound its hits make.
class WeaponInfo : public engine::MonoBehaviour {
public:
    std::shared_ptr<engine::Template> modelTemplate;
    std::string HurtSoundName;
    void Visit(engine::FieldVisitor& visitor) override;
};

}  // namespace framework
