#pragma once

#include <glm/vec3.hpp>

#include "engine/core/Color.h"
#include "engine/core/MonoBehaviour.h"
#include "engine/core/Ref.h"

namespace engine {
class Light;
}

namespace framework {

// The level's light, darkened while skills with the dark-scene option run. Requests are counted: the
// light comes back when the last one is restored.
class Scene : public engine::MonoBehaviour {
public:
    static engine::Ref<Scene> Instance;
    static constexpr float kDarkFactor = 0.25f;  // intensity kept while dark

    float lightIntensity = 1.f;
    engine::Color lightColor = engine::Color::white();
    float darkTime = 0.f;  // seconds since the last Dark

    void Dark();
    void Restore();
    int darkCount() const { return darkCount_; }
    engine::Light* light() const { return light_.get(); }

    void Awake() override;
    void OnDestroy() override;
    void Update() override;
    void Visit(engine::FieldVisitor& visitor) override;

private:
    engine::Ref<engine::Light> light_;
    int darkCount_ = 0;
};

// Plays the animators under its object at `speed`, set again every late step.
class SceneSpeed : public engine::MonoBehaviour {
public:
    float speed = 1.f;
    void Awake() override { LateUpdate(); }
    void LateUpdate() override;
    void Visit(engine::FieldVisitor& visitor) override;
};

// An animated scene prop that plays only while the hero is within `distance`.
class SceneAnimation : public engine::MonoBehaviour {
public:
    float distance = 5.f;
    void Update() override;
    void Visit(engine::FieldVisitor& visitor) override;
};

// Marks scene objects placed for the editor; nothing of its own.
class SceneEditor : public engine::MonoBehaviour {};

// A dropped coin: its first collision marks it landed.
class R_Coin : public engine::MonoBehaviour {
public:
    glm::vec3 force{0.f};
    bool TouchLand = false;
    void OnCollisionEnter(const engine::Collision& collision) override;
    void Visit(engine::FieldVisitor& visitor) override;
};

// A trigger that draws landed coins to its centre at `pullSpeed` units a second.
class R_CoinEnter : public engine::MonoBehaviour {
public:
    float pullSpeed = 6.f;
    void OnTriggerEnter(engine::Collider* other) override { Handle(other); }
    void OnTriggerStay(engine::Collider* other) override { Handle(other); }
    void Visit(engine::FieldVisitor& visitor) override;

private:
    void Handle(engine::Collider* other);
};

}  // namespace framework
