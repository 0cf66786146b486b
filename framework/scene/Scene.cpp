/*
 * Drives a room's light, animator speeds and coin pickup pull from per-frame and physics
 * callbacks. Dark and Restore share darkCount_ and have to be paired, because the light returns
 * only when the count reaches zero. Coins must collide before they can be pulled, as R_CoinEnter
 * checks the TouchLand flag that R_Coin sets.
 */
#include "framework/scene/Scene.h"

#include <glm/geometric.hpp>

#include "engine/anim/Animator.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/ResetRegistry.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/render/Lighting.h"
#include "framework/avatar/AvatarBase.h"

namespace framework {

engine::Ref<Scene> Scene::Instance;
TAMBLE_REGISTER_RESET("framework.scene.scene", [] { Scene::Instance = {}; });

void Scene::Visit(engine::FieldVisitor& v) {
    v.Visit("lightIntensity", lightIntensity);
    v.Visit("lightColor", lightColor);
}

void Scene::Awake() {
    Instance = this;
    auto lights = GetComponentsInChildren<engine::Light>(true);
    if (!lights.empty()) light_ = lights.front();
    if (light_) {
        light_->intensity = lightIntensity;
        light_->color = lightColor;
    }
}

void Scene::OnDestroy() {
    if (Instance.get() == this) Instance = nullptr;
}

void Scene::Update() {
    if (darkCount_ > 0) darkTime += engine::Time::deltaTime();
}

void Scene::Dark() {
    // Restarts the timer even if the scene is already dark. The intensity is taken from
    // lightIntensity rather than the light's present value, so nested calls do not compound: 1
    // becomes 0.25 and stays there.
    darkTime = 0.f;
    ++darkCount_;
    if (light_) light_->intensity = lightIntensity * kDarkFactor;
}

void Scene::Restore() {
    // A surplus call is ignored, which keeps the count from going negative and swallowing a later
    // Dark.
    if (darkCount_ == 0) return;
    if (--darkCount_ > 0) return;  // another skill still darkens
    if (light_) {
        light_->intensity = lightIntensity;
        light_->color = lightColor;
    }
}

void SceneSpeed::Visit(engine::FieldVisitor& v) {
    v.Visit("speed", speed);
}

void SceneSpeed::LateUpdate() {
    for (engine::Animator* a : GetComponentsInChildren<engine::Animator>(true)) a->SetSpeed(speed);
}

void SceneAnimation::Visit(engine::FieldVisitor& v) {
    v.Visit("distance", distance);
}

void SceneAnimation::Update() {
    auto* animator = GetComponent<engine::Animator>();
    if (!animator) return;
    AvatarBase* hero = AvatarBase::mainAvatar.get();
    const bool near =
        hero && glm::distance(hero->transform()->position(), transform()->position()) < distance;
    // Speed 0 holds the prop in its present pose; it also applies when there is no hero.
    animator->SetSpeed(near ? 1.f : 0.f);
}

void R_Coin::Visit(engine::FieldVisitor& v) {
    v.Visit("force", force);
}

void R_Coin::OnCollisionEnter(const engine::Collision& /*collision*/) {
    TouchLand = true;
}

void R_CoinEnter::Visit(engine::FieldVisitor& v) {
    v.Visit("pullSpeed", pullSpeed);
}

void R_CoinEnter::Handle(engine::Collider* other) {
    auto* coin = other ? other->GetComponentInParent<R_Coin>() : nullptr;
    if (!coin || !coin->TouchLand) return;
    engine::Transform* t = coin->transform();
    const glm::vec3 to = transform()->position() - t->position();
    const float len = glm::length(to);
    const float step = pullSpeed * engine::Time::deltaTime();
    // Snaps when this step would reach or pass the centre, which also avoids dividing by a zero
    // length. At speed 6 and a 0.02 s frame, the step is 0.12 units.
    if (len <= step || len <= 0.f) {
        t->SetPosition(transform()->position());
        return;
    }
    t->SetPosition(t->position() + to * (step / len));
}

}  // namespace framework
