#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Color.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/MonoBehaviour.h"
#include "engine/core/Ref.h"
#include "engine/script/PatchSlot.h"
#include "engine/tween/Tween.h"

namespace engine {
class Material;
class MeshRenderer;
class Projector;
class Renderer;
class Texture;
}  // namespace engine

namespace Tamble {

// Turns to look at the main camera every frame.
class billboard : public engine::MonoBehaviour {
public:
    void Update() override;
};

// Only while the shared switch is on (nothing in the game turns it on): keeps the camera's pitch and yaw
// and takes this object's roll.
class YBillboard : public engine::MonoBehaviour {
public:
    static inline bool IsUpdate = false;
    engine::Ref<engine::Transform> cacheTrans;
    engine::Ref<engine::Transform> cacheCameraTrans;
    void Start() override;
    void Update() override;
};

// Faces along a fixed direction every frame.
class LookAt : public engine::MonoBehaviour {
public:
    glm::vec3 lookAt{0.f, 0.f, 1.f};
    void Update() override;
    void Visit(engine::FieldVisitor& v) override;
};

// Fades a dying model out over two seconds once Dead() is called, then destroys it.
class BlendDisappear : public engine::MonoBehaviour {
public:
    std::vector<engine::Ref<engine::MeshRenderer>> mrs;
    std::vector<engine::Ref<engine::Renderer>> sms;  // skinned meshes: this engine has none
    engine::Color color = engine::Color::white();
    bool dead = false;
    void Start() override;
    void Dead() {
        TAMBLE_PATCH(void, "Tamble.BlendDisappear.Dead", this);
        dead = true;
    }
    void Update() override;
};

// Tints a model's "_Color" towards a target over `time`; the newest one on an object wins.
class ChangeColor : public engine::MonoBehaviour {
public:
    std::vector<engine::Ref<engine::Renderer>> renders;
    std::optional<engine::Color> dstColor;
    float time = 0.5f;
    float speedR = 1.f, speedG = 1.f, speedB = 1.f;
    void Awake() override;
    void Start() override;
    void Update() override;
    void Visit(engine::FieldVisitor& v) override;

private:
    bool removing_ = false;
};

// Blinks the outline of "Outlined/Diffuse" renderers between yellow and red while it lives.
class OutLineBlink : public engine::MonoBehaviour {
public:
    std::vector<engine::Ref<engine::Renderer>> rList;
    std::vector<engine::TweenPtr> tweenerList;
    void Awake() override;
    void OnDestroy() override;
    static bool IsOutlined(engine::Renderer* r);
};

// A projected marker driven through a copy of its material; writes a property only when its value moved.
class ProjectorsControl : public engine::MonoBehaviour {
public:
    static constexpr float colorT = 0.00390625f;
    engine::Ref<engine::Projector> projector;
    bool enableAnim = false;
    engine::Color color = engine::Color::white();
    float falloff = 1.f;
    float amplify = 1.f;
    float argAccuracy = 0.01f;
    std::shared_ptr<engine::Texture> texture;
    std::shared_ptr<engine::Material> projectorMat;
    engine::Color innerColor = engine::Color::white();
    glm::vec4 innerArg{1.f, 1.f, 0.f, 0.f};
    std::shared_ptr<engine::Texture> innerTexture;
    void Awake() override;
    void Update() override;
    void Visit(engine::FieldVisitor& v) override;
};

// A projected shape with tint, outline and an optional angle, driven on its own material.
class ShapeProjectorsControl : public engine::MonoBehaviour {
public:
    static constexpr float colorT = 0.00390625f;
    engine::Ref<engine::Projector> projector;
    bool enableAnim = false;
    engine::Color tintColor = engine::Color(1.f, 0.f, 0.f, 1.f);
    engine::Color outlineColor = engine::Color::white();
    float colorTransition = 1.1f;
    float colorScale = 1.f;
    float outlineWidth = 0.1f;
    float outlineScale = 1.f;
    float angle = 0.f;
    float argAccuracy = 0.01f;
    std::shared_ptr<engine::Material> projectorMat;
    engine::Color innerTintColor = engine::Color(1.f, 0.f, 0.f, 1.f);
    engine::Color innerOutlineColor = engine::Color::white();
    glm::vec4 innerArg{1.01f, 1.f, 0.1f, 1.f};
    float innerAngle = 0.f;
    bool hasAngle = false;
    void Awake() override;
    void Update() override;
    void Visit(engine::FieldVisitor& v) override;
};

}  // namespace Tamble
