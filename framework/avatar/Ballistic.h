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
// The fixed steps move the body along the arc and land it; every frame in between shows the object
// where the arc is at the frame's time, so a display faster than the physics step sees no stutter.
// With canCollide the first solid collider it meets on its way (not the floor, not one it touched at the
// launch) ends the flight where it is; the flight effect sits at its centre with fxBindCenter, else at its
// foot.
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
    glm::vec3 landPoint() const { return landAt_; }
    glm::vec3 launchVelocity() const { return v0_; }
    engine::GameObject* flyEffect() const { return flyFx_.get(); }
    void Update() override;
    void FixedUpdate() override;
    void OnTriggerEnter(engine::Collider* other) override;

private:
    void Land(const glm::vec3& at);
    ShootFXInfo info_;
    glm::vec3 start_{0.f}, target_{0.f}, v0_{0.f}, landAt_{0.f};
    int steps_ = 0;  // fixed steps since the launch
    double flightTime_ = 0.0;
    double elapsed_ = 0.0;     // the fixed steps' time since the launch
    double launchTime_ = 0.0;  // game clock at the launch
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
